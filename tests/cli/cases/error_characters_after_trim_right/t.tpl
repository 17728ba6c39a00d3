% namespace a {
$class page
% void render() {
Hello $| 
