% #include <string>
% namespace site {
$class page
% void render() {
<p>${data.name}</p>
  second line

%   if (data.name.empty()) {
empty
%   }
% }
$endclass
% }
