% namespace site {
$class page : broken_base
% void render() {
<p>${data.name}</p>
% }
$endclass
% }
