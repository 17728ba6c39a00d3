% namespace site {
$class page
% void render() {
  Hello ${data.name!
% }
$endclass
% }
