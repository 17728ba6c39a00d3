% namespace site {
$class risky
% void render() {
before ${data.value(-1)} after
% }
$endclass
% }
