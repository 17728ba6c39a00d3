% namespace parts {
$class badge
% void render(const char* label) {
[${label} on ${child.owner_name()}]$|
% }
$endclass
% }
