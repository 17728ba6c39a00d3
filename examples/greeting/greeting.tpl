% namespace site {
$class greeting
% template<typename ITEMS> void render(const ITEMS& items) {
<h1>Hello ${data.name}!</h1>
<ul>
% for (const auto& item : items) {
  <li>${item}</li>
% }
</ul>
% }
$endclass
% }
