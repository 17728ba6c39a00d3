% namespace a {

% struct b {};