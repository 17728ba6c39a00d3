% namespace site {
$class base
% void head() {
<title>${data.title}</title>
% }
$endclass

$class page : base
$member ns::item first
$member ns::item second
$member ::list items
% void render() {
  Price: $$5 at 10$% $|
    $| ${data.price}
$raw{data.html}$call{first.render()}
${data.a}${data.b}
{ }
% }
$endclass
% }
