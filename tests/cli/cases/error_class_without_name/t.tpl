% namespace a {
$class 	 
% }
