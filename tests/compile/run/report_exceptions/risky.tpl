% namespace site {
$class risky
% void render() {
before ${data.value(1)} middle ${data.value(-1)} after
raw $raw{data.value(-2)} and call $call{data.check(false)}.
% int n = 3;
${n} done
% }
$endclass
% }
