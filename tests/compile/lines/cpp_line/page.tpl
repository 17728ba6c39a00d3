% namespace site {
$class page
% void render() {
<p>${data.name}</p>
%   int broken = "text";
<p>after</p>
% }
$endclass
% }
