% namespace a {
$class page
$member  
