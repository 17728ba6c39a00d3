% namespace a {
$class page
  Hello
