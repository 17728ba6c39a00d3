% // The pages of hostile values: each class writes one row a value, every row filled with the same
% // value in the places that --html lets it stand in. An element's data-expect names what must read
% // back as the value (check_pages.py); scripts and event handlers copy their strings into data-shown.
% #include <string>
% #include <vector>
% namespace browser {
$class places
% void render() {
%   for (const std::string& value : data) {
<div class="row"><p title="${value}" data-expect="text attr:title">${value}</p>$|
<title data-expect="text">${value}</title><textarea data-expect="text">${value}</textarea>$|
<a href="${value}" data-expect="url:href">link</a>$|
<img src="data:,x" alt="" onerror="this.dataset.shown = '${value}'" data-expect="attr:data-shown">$|
<script data-expect="attr:data-shown attr:data-again">document.currentScript.dataset.shown = "${value}";$|
 document.currentScript.dataset.again = `${value}`;</script></div>
%   }
% }
$endclass
$class references
% void render() {
%   for (const std::string& value : data) {
<div class="row"><p>&amp&amp;<span data-expect="text">${value}</span></p>$|
<p title="&lt&lt;&#39&#39;${value}" data-expect="attr:title:<<''">x</p>$|
<a href="/r?x=&amp&amp;&y=${value}" data-expect="query:href:y">r</a>$|
<img src="data:,x" alt="" onerror="this.dataset.shown = &#39&#39; + '${value}'" data-expect="attr:data-shown">$|
</div>
%   }
% }
$endclass
$class comments
% void render() {
%   for (const std::string& value : data) {
<div class="row"><!-- a --!><span data-expect="text">${value}</span><!--><span data-expect="text">${value}</span>$|
<!---><span data-expect="text">${value}</span><!-- <!-- --><span data-expect="text">${value}</span></div>
%   }
% }
$endclass
$class foreign
% void render() {
%   for (const std::string& value : data) {
<div class="row"><svg><g><text>t</text></g></svg><span data-expect="text">${value}</span>$|
<svg><g><circle r="1"/></svg><math><mrow></mrow></math><span data-expect="text">${value}</span></div>
%   }
% }
$endclass
$class scripts
% void render() {
%   for (const std::string& value : data) {
<div class="row">$|
<script data-expect="attr:data-shown">var ok = 1, s = ''; if (ok) /'/.test(s); document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">while (0) /'/; for (;0;) /'/; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">for (const x of [1]) /'/.test(x); do /'/.test(''); while (0); document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">{} /'/; if (1) {} else /'/; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">{ function f() {} /'/; class A {} /'/; document.currentScript.dataset.shown = '${value}'; }</script>$|
<script data-expect="attr:data-shown">var g = () => {}
/'/; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">var a = [4], x = 1; var d = a[0] /'/'.length + x++ /'/'.length + 42 /'/'.length; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">var o = {} /'/'.length, h = function () {} /'/'.length, r = /re/ /'/'.length; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">var p = {if: function () { return 2; }}; var z = p.if() /'/'.length; document.currentScript.dataset.shown = '${value}';</script>$|
<script data-expect="attr:data-shown">var t = 1;
--> '
document.currentScript.dataset.shown = '${value}';</script>$|
<img src="data:,x" alt="" onerror="if (1) /'/.test(''); this.dataset.shown = '${value}'" data-expect="attr:data-shown">$|
</div>
%   }
% }
$endclass
$class urls
% void render() {
%   for (const std::string& value : data) {
<div class="row"><a href="/share?type=1&amp;title=${value}" data-expect="query:href:title">share</a>$|
<a href="/doc#${value}" data-expect="fragment:href">doc</a>$|
<a href="/u/${value}" data-expect="path:href:/u/">u</a><a href="/${value}" data-expect="path:href:/">root</a>$|
<img src="/i/x${value}.png" alt="" data-expect="path:src:/i/x:.png">$|
<a href="https://${value}/x" data-expect="host:href">host</a>$|
<a href="mailto:someone@example.com?subject=${value}" data-expect="query:href:subject">mail</a></div>
%   }
% }
$endclass
$class script_values
% void render() {
%   for (const std::string& value : data) {
<div class="row"><script data-expect="attr:data-shown">var d = ${value}; document.currentScript.dataset.shown = d;</script>$|
<script data-expect="attr:data-shown">document.currentScript.dataset.shown = `$${ ${value} }`;</script>$|
<script data-expect="attr:data-shown">document.currentScript.dataset.shown = [1, ${value}, 2][1];</script>$|
<img src="data:,x" alt="" onerror="this.dataset.shown = ${value}" data-expect="attr:data-shown">$|
<script type="application/json">{"v": ${value}, "s": "${value}", "a": [${value}]}</script>$|
<script data-expect="attr:data-shown attr:data-again attr:data-third">$|
var j = JSON.parse(document.currentScript.previousElementSibling.textContent);$|
 document.currentScript.dataset.shown = j.v; document.currentScript.dataset.again = j.s;$|
 document.currentScript.dataset.third = j.a[0];</script></div>
%   }
% }
$endclass
$class structured
% void render() {
%   for (std::size_t row = 0; row < data.values.size(); ++row) {
<div class="row"><script data-expect="equal:data-shown:data-want" data-want="${data.want}">$|
document.currentScript.dataset.shown = JSON.stringify(${data.cart});</script>$|
<script type="application/ld+json">${data.document}</script>$|
<script data-expect="equal:data-shown:data-want" data-want="${data.document_want}">$|
document.currentScript.dataset.shown = JSON.stringify(JSON.parse(document.currentScript.previousElementSibling.textContent));$|
</script><script data-expect="equal:data-shown:data-want" data-want="${data.items_want}">$|
document.currentScript.dataset.shown = JSON.stringify(${data.items});</script></div>
%   }
% }
$endclass
$class styles
% void render() {
%   for (const std::string& value : data) {
<div class="row"><p style="--v: ${value}; color: red">v</p>$|
<script data-expect="css:data-shown">document.currentScript.dataset.shown =$|
 document.currentScript.previousElementSibling.style.getPropertyValue('--v').trim();</script>$|
<p style="font-family: '${value}'; background-image: url(${value})">f</p>$|
<p style='quotes: "${value}" "${value}"; background: url("/img/${value}.png")'>q</p>$|
<style>.row p { margin: ${value} 0 } .row b::after { content: "${value}" }</style>$|
<img srcset="${value} 2x, /img/${value}.png?v=${value} 3x" alt="" data-expect="srcset:srcset">$|
<!-- value:${value}> --><span data-expect="text">${value}</span>$|
<noscript><p data-expect="text">${value}</p></noscript></div>
%   }
% }
$endclass
% }
