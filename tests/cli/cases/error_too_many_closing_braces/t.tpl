% namespace a {
% }
  % } {
