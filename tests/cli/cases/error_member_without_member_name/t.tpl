% namespace a {
$class page
$member item 
