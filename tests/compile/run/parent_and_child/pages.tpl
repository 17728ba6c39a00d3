% namespace site {
$class frame
% void render() {
<header>$call{child.title()}</header>
<main>$call{child.body()}</main>
% }
% void deep() {
<main>$call{child.child.body()}</main>
% }
% void title() {
Untitled$|
% }
% void body() {
empty$|
% }
$endclass

$class article : frame
% void title() {
$call{parent.title()} / ${data.headline}$|
% }
% void body() {
<p>${data.text}</p>$|
% }
$endclass

$class special_article : article
% void body() {
<em>$call{parent.body()}</em>$|
% }
$endclass
% }
