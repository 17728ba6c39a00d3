% namespace site {
$class page
% void render() {
<p class="x" data-id=${data.id}>${data.name}</p>
% }
$endclass
% }
