% namespace site {
$class page
$member broken_item first
% void render() {
<p>${data.name}</p>
% }
$endclass
% }
