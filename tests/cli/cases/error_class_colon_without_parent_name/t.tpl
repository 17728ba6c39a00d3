% namespace a {
$class page :
% }
