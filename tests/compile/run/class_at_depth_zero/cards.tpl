$class card
% void render() {
<div>${data.name}</div>
% }
$endclass

$class deck
$member card top
$member card bottom
% void render() {
$call{top.render()}$call{bottom.render()}$|
% }
$endclass

$class big_deck : deck
% void render() {
%   parent.render();
<p>and more</p>
% }
$endclass
