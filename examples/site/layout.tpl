% // The frame of every page of the shop. A page derives from it and replaces the blocks it wants to
% // change; the frame calls the page's version of a block through child.
% // tamro: html
% namespace site {
$class layout
% void render() {
<!DOCTYPE html>
<html>
<head>
% child.head();
</head>
<body>
<nav>$call{child.navigation()}</nav>
<main>
$call{child.content()}$|
</main>
<footer>${data.footer}</footer>
</body>
</html>
% }

% void head() {
<meta charset="utf-8">
<title>${data.title}</title>
% }

% void navigation() {
<a href="/">Home</a>$|
% }

% void content() {
<p>This page is empty.</p>
% }
$endclass
% }
