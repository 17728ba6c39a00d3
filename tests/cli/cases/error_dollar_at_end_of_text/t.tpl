% namespace a {
$class page
% void render() {
Price: 5$$$
