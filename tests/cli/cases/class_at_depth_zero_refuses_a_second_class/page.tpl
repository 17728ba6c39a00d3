$class page
% void render() {
% }
$class other
$endclass
