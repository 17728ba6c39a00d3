% namespace site {
$class page
% void render() {
UTF-8 text: GrÃ¼ÃŸe, â‚¬5, Â½ â€” ok
Other high bytes: € þÿ end
From the data: ${data.word} and $raw{data.word}
% }
$endclass
% }
