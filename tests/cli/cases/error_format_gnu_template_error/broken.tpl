$class page
% void f() {
Hello $nmae}
% }
$endclass
