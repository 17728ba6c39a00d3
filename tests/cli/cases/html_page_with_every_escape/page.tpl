% namespace site {
$class page
% void render() {
<a href="${data.link}" title="${data.title}" onclick="show('${data.id}')">${data.text}</a>
<script>var name = "${data.name}";</script>
<img src="/images/${data.image}" alt="$raw{data.alt}">
% }
$endclass
% }
