% namespace a {
% struct b {
% };
