% namespace a {
$class page
% void render() {
    $raw{f({1, 2)}
