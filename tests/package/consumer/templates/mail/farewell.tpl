% namespace consumer {
$class farewell
% void render() {
%   for (const auto& name : data) {
Bye $raw{name}$|
%   }
.
% }
$endclass
% }
