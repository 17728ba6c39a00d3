% // Every place that --html lets a value stand in, filled with values that try to leave it.
% #include <string>
% namespace site {
$class page
% void render() {
%   for (const std::string& value : data) {
<p title="${value}">${value}</p>
<a href="${value}">link</a> <a href="/search?q=${value}">search</a>
<button onclick="show('${value}')">show</button>
<script>var shown = "${value}"; var also = `${value}`;</script>
%   }
% }
$endclass
% }
