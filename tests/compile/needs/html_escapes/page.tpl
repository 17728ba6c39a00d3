% namespace site {
$class page
% void render() {
<a href="${data}" onclick="f('${data}')">${data}</a>
% }
$endclass
% }
