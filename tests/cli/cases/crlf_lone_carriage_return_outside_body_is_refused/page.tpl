% namespace site {
$class page

$endclass
% }
