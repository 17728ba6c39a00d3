% namespace site {

% }
