% namespace site {
$class item
% void render() {
<li>${data.name}</li>
% }
$endclass

$class page
$member item first
% void render() { int broken = "text"; }
$endclass
% }
