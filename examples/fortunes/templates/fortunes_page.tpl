% // The fortunes page: the layout with a table of the rows, one a line of the table, in the order given.
% #include "templates/layout.h"

% namespace fortunes {
$class fortunes_page : layout
% std::string_view title() const { return "Fortunes"; }

% void content() {
<table><tr><th>id</th><th>message</th></tr>$|
%   for (const auto& row : data) {
<tr><td>${row.id}</td><td>${row.message}</td></tr>$|
%   }
</table>$|
% }
$endclass
% }
