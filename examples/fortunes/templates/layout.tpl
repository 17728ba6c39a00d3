% // The frame of an HTML page on one line: the document, its head and its body. A page derives from
% // it and gives the title, a value written in the title element, and the content, which the frame
% // calls through child.
% #include <string_view>

% namespace fortunes {
$class layout
% void render() {
<!DOCTYPE html><html><head><title>${child.title()}</title></head><body>$|
% child.content();
</body></html>$|
% }

% std::string_view title() const { return {}; }

% void content() {
% }
$endclass
% }
