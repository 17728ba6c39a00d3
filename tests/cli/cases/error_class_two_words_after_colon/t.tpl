% namespace a {
$class page : base other
% }
