$class page

$member item first
% void render() {
Hello

  $call{first.render()}
% }
$endclass
