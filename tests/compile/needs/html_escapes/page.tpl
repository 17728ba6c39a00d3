% namespace site {
$class page
% void render() {
<a href="${data}" onclick="f('${data}')">${data}</a>
<a href="/search?q=${data}">search</a><a href="/u/${data}">user</a><img src="/i/x${data}.png">
% }
$endclass
% }
