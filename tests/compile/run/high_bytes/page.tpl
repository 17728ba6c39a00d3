% namespace site {
$class page
% void render() {
UTF-8 text: GrÃ¼ÃŸe, â‚¬5, Â½ â€” ok
Other high bytes: € şÿ end
A lone continuation byte: [€] and a run of them: [€¿€]
Bytes that begin no sequence: [ÀÁõşÿ]
A truncated sequence: [â‚] [ğŸ˜] and at the line end: â‚
An overlong form: [À¯] [à€¯] [ğ€€¯]
A surrogate's encoding: [í €] [í¿¿], beside valid neighbours [íŸ¿] [î€€]
Past the last character: [ô€€], the last one: [ô¿¿]
Escapes before digits: ÿ123 â‚7
From the data: ${data.word} and $raw{data.word}
% }
$endclass
% }
