% namespace a {
$class page
$endclass
	$member
% }
