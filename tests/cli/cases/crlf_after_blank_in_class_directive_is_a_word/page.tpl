% namespace site {
$class page 
