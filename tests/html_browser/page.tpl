% // Every place that --html lets a value stand in, each filled with the same value, one row a value.
% // The row's script and image copy what their strings hold into data-shown, for the DOM to show.
% #include <string>
% #include <vector>
% namespace browser {
$class page
% void render() {
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>${data.size()} values</title></head><body>
%   for (const std::string& value : data) {
<div class="row"><p title="${value}">${value}</p>$|
<a href="${value}">link</a><a href="/search?q=${value}">search</a>$|
<img src="data:,x" alt="" onerror="this.dataset.shown = '${value}'">$|
<script>document.currentScript.dataset.shown = "${value}" + "|" + `${value}`;</script></div>
%   }
</body></html>
% }
$endclass
% }
