% namespace a {
$class page base
% }
