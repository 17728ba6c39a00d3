% namespace consumer {
$class greeting
% void render() {
<p>Hello ${data.name}, age ${data.checked_age()}!</p>
% }
$endclass
% }
