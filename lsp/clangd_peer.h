// clangd beside the server, as the loop runs it: started when the server asks for it, its
// output handed to the server, the server's messages written to it, and its end reported so
// that the server can start it again.
//
//   clangd_peer clangd;
//   clangd.serve(server);          // after every wake of the loop
//   channel.wait(..., clangd.descriptors());
//   clangd.stop();                 // with the server
#pragma once

#include "lsp/child_process.h"
#include "lsp/framing.h"
#include "lsp/language_server.h"
#include "lsp/stdio_channel.h"

namespace tamro::lsp {

class clangd_peer {
public:
  // What one call of serve reads of clangd's output at most.
  static constexpr std::size_t most_read_a_wake = std::size_t(1) << 20;
  // Unsent bytes past which the server makes nothing more for clangd, and past which clangd,
  // which reads nothing, is restarted.
  static constexpr std::size_t most_unsent_held = std::size_t(1) << 20;
  static constexpr std::size_t most_unsent = std::size_t(64) << 20;

  // Starts, feeds, reads and reaps clangd as the server's state asks.
  void serve(language_server& server);
  // The pipes that the loop's wait wakes for.
  peer_descriptors descriptors() const { return {process.output_descriptor(), process.input_descriptor()}; }
  // Ends clangd with the server: the end of its input asks it to go.
  void stop() { process.reap(); }

private:
  child_process process;
  message_reader reader;
};

} // namespace tamro::lsp
