% namespace a {
$class page
  $class
