% namespace a {
$class page
$member item first second
