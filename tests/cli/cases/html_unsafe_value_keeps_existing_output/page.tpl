% namespace site {
$class page
% void render() {
<p>${data.name}</p>
<a href="javascript:${data.script}">run</a>
% }
$endclass
% }
