% int x;
