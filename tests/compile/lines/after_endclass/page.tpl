% namespace site {
$class page
% void render() {
<p>${data.name}</p>
% }
$endclass
% int broken = "text";
% }
