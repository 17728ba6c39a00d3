% namespace site {
$class page
% void render() { int broken = "text"; }
$endclass
% }
