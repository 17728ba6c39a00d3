% namespace site {
$class page
% void render() {
<title>$call{child.title()}</title>
% }
% void title() {}
$endclass
% }
