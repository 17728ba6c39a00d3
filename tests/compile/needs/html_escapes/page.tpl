% namespace site {
$class page
% void render() {
<a href="${data}" onclick="f('${data}')">${data}</a>
<script>var d = ${data};</script><p onclick="f(${data})">p</p>
<p style="color: ${data}; font-family: '${data}'; background: url(${data})">s</p><!-- ${data} -->
<img srcset="${data} 2x"><a href="/search?q=${data}">search</a><a href="/u/${data}">user</a><img src="/i/x${data}.png">
% }
$endclass
% }
