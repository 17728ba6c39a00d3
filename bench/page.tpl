% namespace bench_page {
$class badge
% void render(int count) {
<span class="badge">${count}</span>$|
% }
$endclass
$class layout
% void render() {
<!DOCTYPE html>
<html>
<head><title>${data.title}</title></head>
<body>
$call{child.body()}$|
</body>
</html>
% }
$endclass
$class page : layout
$member badge count_badge
% void body() {
<h1>${data.title}</h1>
<ul>
% for (const auto& item : data.items) {
  <li>${item.name}: $raw{item.html} $call{count_badge.render(item.count)}</li>
% }
</ul>
% }
$endclass
% }
