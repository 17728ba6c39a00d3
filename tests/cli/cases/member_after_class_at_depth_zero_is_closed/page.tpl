$class page
$endclass
$member item first
