% namespace site {
$class greeting
% template <typename NAMES_T> void render(const NAMES_T& names) {
<h1>Hello ${data.name}!</h1>
<ul>
% for (const auto& name : names) {
  <li>${name}</li>
% }
</ul>
% }

% void summary() {
${data.visits} visits, ratio ${data.ratio}, seen ${data.seen}, grade ${data.grade}
% }
$endclass
% }
