% #include <string>
% namespace site {
$class commands
% void render() {
escaped: ${data.markup}
raw: $raw{data.markup}
raw through escape: ${tamro::raw(data.markup)}
call: $call{note(data.word)}
dollars: $$ and $$$$ and $$${data.price}
percent: 100$% and $% here
$% at the start of a line
braces in a body: ${std::string{"{}"} + data.word}
quotes in a body: ${std::string("\"") + data.word + "\\"}
two commands: ${data.word}${data.price}$raw{data.word}
number ${data.price * 2}, char ${data.letter}, bool ${data.flag}
% }

% void note(const std::string& text) {
(${text})$|
% }
$endclass
% }
