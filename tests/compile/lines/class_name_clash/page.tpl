% #include "other.h"
% namespace site {
$class broken
$endclass
$class page
% void render() {
<p>${data.name}</p>
% }
$endclass
% }
