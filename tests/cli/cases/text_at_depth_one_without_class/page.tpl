% void render() {
Hello

% }
