% #include <string>
% namespace parts {
$class item
% void render(int n) {
<li>${n}</li>
% }
$endclass
% }

% namespace site {
$class base
% void head() {
<title>${data.title}</title>
% }
% void body() {
% }
$endclass

$class list
$member ::parts::item entry
% void render() {
<ul>$call{entry.render(0)}</ul>$|
% }
$endclass

$class page : base
$member parts::item first
$member parts::item second
$member list items
% void body() {
%   parent.head();
  Price: $$5 at 10$% "quoted" back\slash \n tab	end
    $| ${data.price} $raw{data.html}$call{first.render(1)}
${data.title}${data.price}
{ braces } in text ${std::string{"{}"}}
$call{items.render()}$|

$|
$% start
$call{second.render(2)}
% }
% void empty() {
% }
$endclass
% }
