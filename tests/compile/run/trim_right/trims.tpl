% namespace site {
$class trims
% void render() {
<ul>$|
% for (const auto& item : data.items) {
    $|<li>${item}</li>$|
% }
</ul>
    $|   the blanks after the mark stay
$|
no newline:$|
 same line
${data.items.size()} items$|
% }
$endclass
% }
