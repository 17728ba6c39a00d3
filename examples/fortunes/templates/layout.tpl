% // The frame of an HTML page on one line: the document, its head and its body. A page derives from
% // it and gives the title and the content, which the frame calls through child.
% namespace fortunes {
$class layout
% void render() {
<!DOCTYPE html><html><head><title>$call{child.title()}</title></head><body>$|
% child.content();
</body></html>$|
% }

% void title() {
% }

% void content() {
% }
$endclass
% }
