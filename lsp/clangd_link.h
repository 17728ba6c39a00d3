// The server's side of its talk with clangd, apart from the process: when clangd
// is to be started, the handshake, the answers to clangd's own requests, the
// restarts after it ends and the one notice that the C++ features are off.
//
//   clangd_link link;
//   link.set_program("clangd");
//   link.want();                     // a template was opened
//   link.program_to_start()          -> "clangd"
//   link.started("file:///work", 42);
//   link.take_outgoing()             -> the initialize request, framed by the caller
//   link.receive(answer);            // the answer: initialized goes next
//   link.ended("exited with status 1", now);   // restarted at most three times a minute
//   link.take_notice()               -> "C++ features are off: ..." once
//   link.request("textDocument/hover", params)   -> the id of clangd's answer
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tamro::lsp {

class clangd_link {
public:
  using clock = std::chrono::steady_clock;
  // The restarts allowed within restart_window; one more end turns the features off.
  static constexpr std::size_t restart_limit = 3;
  static constexpr std::chrono::seconds restart_window{60};

  // The program to run: a path, or a name found on PATH; empty turns the features off.
  void set_program(std::string program);
  const std::string& program() const { return program_; }
  // The folder of compile_commands.json that clangd is given, or empty for clangd's own search.
  // A change ends a running clangd so that it is started again with the folder.
  void set_compile_commands_dir(std::string folder);
  // The arguments that the user's own settings add to the server's, after them.
  void set_user_arguments(std::vector<std::string> words) { user_arguments = std::move(words); }
  // The arguments that clangd is started with.
  std::vector<std::string> arguments() const;
  // The variables of the server's environment that clangd is started without: those that
  // clangd takes options from, which a user sets for other editors and which could let a
  // workspace's compile database run a compiler of its own (--query-driver).
  static std::vector<std::string> unset_variables() { return {"CLANGD_FLAGS"}; }
  // Asks for clangd from now on: the first template has been opened.
  void want();

  // The program to start now, if any: wanted, not running, not turned off.
  std::optional<std::string> program_to_start() const;
  // clangd runs: the handshake begins, for the workspace root (a URI or null), with the
  // initialization options for clangd.
  void started(const nlohmann::json& root_uri, std::int64_t process_id,
               const nlohmann::json& options = nlohmann::json::object());
  // clangd could not be started: the features are off for the reason.
  void not_started(const std::string& reason);
  // The running clangd ended as described; it is started again unless it ended too often.
  void ended(const std::string& description, clock::time_point now);
  // Whether the running clangd is to be ended, to be started again with other arguments.
  bool restart_wanted() const { return running_ && restart_wanted_; }
  // The running clangd was ended for a restart: it is started again, which counts as no end.
  void stopped();
  // The running clangd is to be ended and started again because it misbehaves; this counts
  // against the restart limit like an end, and the user is told why. The bad messages
  // allowed within restart_window, past which clangd is restarted.
  static constexpr std::size_t bad_message_limit = 10;
  void restart(const std::string& why, clock::time_point now);
  // A message from clangd that could not be taken: dropped; too many restart clangd.
  void bad_message(clock::time_point now);
  // Whether the features are off for good (until another program is set).
  bool turned_off() const { return off_reason.has_value(); }
  // While clangd has not taken what it was sent, nothing more is made for it: a newer text of a
  // projection then replaces what would have gone before, rather than waiting behind it.
  void set_backed_up(bool backed_up) { backed_up_ = backed_up; }
  bool backed_up() const { return backed_up_; }
  // A message from clangd.
  void receive(const nlohmann::json& message);
  // Queues a message for clangd, held until the handshake is done.
  void send(nlohmann::json message);
  // Queues a request for clangd and gives its id, which clangd's answer carries; the answers
  // are the caller's to take from the messages (receive ignores them).
  std::int64_t request(const std::string& method, nlohmann::json params);
  // The hover contents that the client reads, asked of clangd at its start: Markdown or plain text.
  void set_markdown_hover(bool markdown) { markdown_hover = markdown; }

  bool running() const { return running_; }
  // Whether clangd reads the documents open in it for the headers they are included as, rather
  // than the files: so from version 14 on, which the handshake tells; an older clangd is not
  // given the option that asks for it.
  bool reads_open_headers() const { return running_ && open_headers; }
  // How clangd counts the columns of its positions, as its answer to the handshake says.
  bool utf8_positions() const { return utf8_positions_; }
  // True once clangd has answered the handshake.
  bool ready() const { return ready_; }
  // The bodies to write to clangd, in order.
  std::vector<std::string> take_outgoing();
  // The notice for the client that the features are off, once for each reason.
  std::optional<std::string> take_notice();

private:
  void turn_off(const std::string& reason);

  std::string program_ = "clangd";
  std::string compile_commands_dir;
  std::vector<std::string> user_arguments;
  bool restart_wanted_ = false;
  bool open_headers = false;
  bool wanted = false;
  bool running_ = false;
  bool ready_ = false;
  bool utf8_positions_ = false;
  bool markdown_hover = true;
  // Why the features are off, when they are.
  std::optional<std::string> off_reason;
  std::optional<std::string> notice;
  std::string last_notice;
  std::deque<clock::time_point> restarts;
  std::deque<clock::time_point> bad_messages;
  bool backed_up_ = false;
  std::int64_t next_id = 1;
  std::int64_t initialize_id = 0;
  std::vector<std::string> outgoing;
  std::vector<std::string> held;
};

} // namespace tamro::lsp
