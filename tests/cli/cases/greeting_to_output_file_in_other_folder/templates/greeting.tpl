% namespace site {
$class greeting
% void render() {
Hello ${data.name}!
% }
$endclass
% }
