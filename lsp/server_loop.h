// The server's one loop over standard input and output: wait until the client has sent bytes
// or can take some, or clangd has, read what is there, answer every whole message at once, and
// write as much as the client reads. Nothing waits on the client, so a client that reads slowly
// never holds up the reading of what it sends; and what waits for it is bounded: past a bound of
// unsent output, requests are refused at once until the client has read half of it, and a client
// that meanwhile reads nothing for a while ends the server.
//
//   serve(options)  -> the exit status: 0 after shutdown and exit, 1 otherwise
#pragma once

#include "lsp/command_line.h"

namespace tamro::lsp {

// Serves one client on standard input and output until it exits or goes away.
int serve(const server_options& options);

} // namespace tamro::lsp
