% namespace site {
$class joined
% void render() {
first line
second line ${data.a}
${data.b} third line

  indented after a blank line
	tab at the start, "quotes" and a back\slash
ends with a command ${data.a}
starts after a command
last line$|
 continues here
% if (true) {
inside a block
% }
% }
$endclass
% }
