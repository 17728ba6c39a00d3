% namespace a {
$class page
% void render() {
Hello $name and ${data.name}
