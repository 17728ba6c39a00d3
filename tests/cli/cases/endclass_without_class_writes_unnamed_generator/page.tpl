$endclass
% int x;
