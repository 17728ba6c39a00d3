// The destination of the header: standard output, a file written in place, or
// a temporary file that replaces the output file once it is complete.
#include "driver/output_file.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <utility>

#include "driver/platform.h"

namespace tamro {

namespace fs = std::filesystem;

namespace {

// Chains of symbolic links longer than this are left to the system to refuse.
constexpr int most_links_followed = 40;

// Attempts at a temporary name before giving up; a clash needs the same six random letters.
constexpr int most_temporary_names = 100;

[[noreturn]] void fail_to_open(const std::string& name) {
  throw run_failure("Could not open output file " + name);
}

// True when the folder lies in /proc, whose links name open descriptors (/dev/stdout leads
// there), not files that a rename could replace.
bool is_process_folder(const fs::path& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
  return !error && name_of(real).rfind("/proc/", 0) == 0;
}

// The file that writing to the name changes: the end of its chain of symbolic links,
// which may not exist yet. Empty when the name is to be written in place.
fs::path follow_links(const fs::path& name) {
  fs::path path = name;
  for (int links = 0; links < most_links_followed; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      return path;
    }
    if (is_process_folder(path.parent_path())) {
      return {};
    }
    const fs::path target = fs::read_symlink(path, error);
    if (error) {
      return {};
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
}

// Six letters and digits that differ from run to run.
std::string random_letters() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    bits ^= static_cast<std::uint64_t>(device()) << 32 | device();
  } catch (const std::exception&) {
    // The clock alone still makes clashes rare, and a clash only costs another attempt.
  }
  std::mt19937_64 generator(bits);
  std::string letters(6, ' ');
  for (char& letter : letters) {
    letter = alphabet[generator() % (sizeof alphabet - 1)];
  }
  return letters;
}

// Creates a new file beside the target, named so that one left by a killed run shows what it
// is: ".page.h.tamro2cpp-Xk3f9Q" for page.h, or ".tamro2cpp-Xk3f9Q" when the longer name would
// pass the folder's limit on names. Gives its name, or an empty name when none could be made.
// The name is recorded for removal by a signal in the same step as the file is made.
std::pair<std::FILE*, std::string> create_temporary_beside(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string usual_prefix = "." + name_of(target.filename()) + ".tamro2cpp-";
  bool short_name = false;
  for (int attempt = 0; attempt < most_temporary_names; ++attempt) {
    const std::string temporary =
        name_of(folder / path_of((short_name ? ".tamro2cpp-" : usual_prefix) + random_letters()));
    const interruptions_deferred deferred;
    const new_file created = create_new_file(temporary);
    if (created.outcome == creation::created) {
      remove_when_interrupted(temporary);
      return {created.file, temporary};
    }
    if (created.outcome == creation::name_too_long && !short_name) {
      short_name = true;
    } else if (created.outcome != creation::exists) {
      break;
    }
  }
  return {nullptr, {}};
}

} // namespace

output_file::output_file(std::FILE* opened, std::string shown_name, std::string temporary, std::string target)
    : file(opened), name(std::move(shown_name)), temporary_name(std::move(temporary)),
      target_name(std::move(target)) {
  // The caller's block buffer does all the buffering; the C stream passes each block straight on.
  std::setvbuf(file, nullptr, _IONBF, 0);
}

output_file::output_file(output_file&& other) noexcept
    : file(std::exchange(other.file, nullptr)), name(std::move(other.name)),
      temporary_name(std::move(other.temporary_name)), target_name(std::move(other.target_name)) {
  other.temporary_name.clear();
}

output_file::~output_file() { discard(); }

output_file output_file::standard_output() { return output_file(stdout, {}, {}, {}); }

output_file output_file::open(const std::string& name) {
  if (is_reserved_device_name(name)) {
    // Windows' NUL and its kin are devices in every folder.
    return open_in_place(name);
  }
  const fs::path target = follow_links(path_of(name));
  std::error_code error;
  const fs::file_status status = target.empty() ? fs::file_status() : fs::status(target, error);
  const bool missing = !target.empty() && status.type() == fs::file_type::not_found;
  if (!missing && !fs::is_regular_file(status)) {
    // Devices, pipes and the like take the header as it comes.
    return open_in_place(name);
  }
  const std::string target_name = name_of(target);
  if (!missing) {
    // Renaming would replace a file that the user may not write; refuse it as writing would.
    if (!may_write(target_name)) {
      fail_to_open(name);
    }
  }
  auto [file, temporary_name] = create_temporary_beside(target);
  if (!file) {
    fail_to_open(name);
  }
  output_file output(file, name, std::move(temporary_name), target_name);
  if (!missing) {
    // A new file gets the usual mode from its creation; a replaced one keeps its own.
    copy_owner_and_mode(output.file, target_name);
  }
  return output;
}

output_file output_file::open_in_place(const std::string& name) {
  std::FILE* file = open_file(name, "wb");
  if (!file) {
    fail_to_open(name);
  }
  return output_file(file, name, {}, {});
}

void output_file::commit(bool written) {
  if (name.empty()) {
    if (!written || std::fflush(file) != 0 || std::ferror(file)) {
      fail_to_write();
    }
    return;
  }
  const bool closed = std::fclose(std::exchange(file, nullptr)) == 0;
  if (!written || !closed) {
    fail_to_write();
  }
  if (!temporary_name.empty()) {
    const interruptions_deferred deferred;
    if (!replace_file(temporary_name, target_name)) {
      fail_to_write();
    }
    remove_when_interrupted({});
    temporary_name.clear();
  }
}

void output_file::discard() noexcept {
  if (file && !name.empty()) {
    std::fclose(file);
  }
  file = nullptr;
  if (!temporary_name.empty()) {
    const interruptions_deferred deferred;
    remove_file(temporary_name);
    remove_when_interrupted({});
    temporary_name.clear();
  }
}

void output_file::fail_to_write() {
  discard();
  throw run_failure(name.empty() ? std::string("Could not write to standard output")
                                 : "Could not write output file " + name);
}

} // namespace tamro
