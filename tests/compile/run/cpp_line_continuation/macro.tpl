% #define TWICE(x) \
%   ((x) + (x))
% namespace site {
$class macro
% void render() {
twice ${data.n} is ${TWICE(data.n)}
% }
$endclass
% }
