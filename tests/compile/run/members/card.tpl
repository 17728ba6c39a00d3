% #include "parts.h"
% namespace site {
$class footer
$member ::parts::badge mark
% const char* owner_name() { return "footer"; }
% void render() {
<footer>$call{mark.render("end")}</footer>
% }
$endclass

$class card
$member parts::badge top
$member parts::badge bottom
$member footer foot
% const char* owner_name() { return "card"; }
% void render() {
$call{top.render("new")}
<h2>${data.title}</h2>
$call{bottom.render("sale")}
$call{foot.render()}$|
% }
$endclass
% }
