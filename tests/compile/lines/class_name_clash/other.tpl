% namespace site {
$class broken
$endclass
% }
