% namespace shop {
$class receipt
% void render() {
Receipt for ${data.customer}:
%   for (const auto& item : data.items) {
- ${item}
%   }
Total: ${data.total}
% }
$endclass
% }
