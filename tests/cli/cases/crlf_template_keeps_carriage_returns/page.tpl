% namespace site {
$class page : base
$member item first
% void render() {
Hello ${data.name}

% }
$endclass
$class footer
$endclass
% }
