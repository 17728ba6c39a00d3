% namespace site {
$class page
% void render() {
<style>
body { color: ${data.color}; }
p { margin: 0 }}
</style>
<script>
function greet(name) {
  if (name) { alert("{" + name); }
</script>
% for (int i = 0; i < data.count; ++i) {
int f${i}(void) { return ${i};
% }
}} done
% }
$endclass
% }
