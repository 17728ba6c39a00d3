% namespace site {
% namespace parts {
$class badge
% void render() {
<b>${data.name}</b>$|
% }
$endclass
% inline const char* separator() { return " | "; }
% }
% inline int badge_count() { return 1; }
$class card
$member parts::badge top
% void render() {
$call{top.render()}${parts::separator()}card of ${data.name}, ${badge_count()} badge
% }
$endclass
% }
