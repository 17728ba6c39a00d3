// The child process on Windows: not started there, so that the server works as
// without the program.
#include "lsp/child_process.h"

namespace tamro::lsp {

struct child_process::state {};

child_process::child_process() = default;
child_process::~child_process() = default;

std::optional<std::string> child_process::start(const std::string& program, const std::vector<std::string>&,
                                                const std::vector<std::string>&) {
  return program + " is not started by this build on Windows";
}

bool child_process::running() const { return false; }
int child_process::output_descriptor() const { return -1; }
int child_process::input_descriptor() const { return -1; }
void child_process::send(std::string) {}
bool child_process::sending() const { return false; }
void child_process::flush() {}
std::size_t child_process::read(char*, std::size_t) { return 0; }
bool child_process::ended() const { return false; }
void child_process::reap(int) {}
std::string child_process::end_description() const { return {}; }

std::int64_t child_process::current_process_id() { return 0; }

} // namespace tamro::lsp
