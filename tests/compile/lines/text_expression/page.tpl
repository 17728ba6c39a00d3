% #include <string>
% namespace site {
$class head
% void render() {
<title>${data.name}</title>
% }
$endclass

$class page
$member head top
% void render() {
$call{top.render()}
<p>
  first ${data.name}
  second
  ${data.broken.size()} third
</p>
% }
$endclass
% }
