$class page
Hello
$endclass
