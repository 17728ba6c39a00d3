// Where the header goes. A regular file, or a name where nothing exists yet, is
// written through a temporary file beside it that is renamed over the name only
// once the whole header is written and closed, so that a failed run leaves the
// name exactly as it was and two runs onto one name never mix their headers.
// Devices and pipes are written in place, and standard output is used as it is.
//
//   output_file out = output_file::open("page.h");   // writes .page.h.tamro2cpp-Xk3f9Q
//   std::fputs("...", out.stream());
//   out.commit();                                    // renamed to page.h
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tamro {

// A failure of the run that is reported as one line, such as "Could not open output file h.h".
class run_failure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The destination of the header; an uncommitted temporary file is removed when it is destroyed.
class output_file {
public:
  // Standard output.
  static output_file standard_output();
  // The named file, through a temporary file when it is a regular file or does not exist; throws
  // run_failure with "Could not open output file NAME" when it cannot be written.
  static output_file open(const std::string& name);

  output_file(output_file&& other) noexcept;
  output_file& operator=(output_file&&) = delete;
  ~output_file();

  // The C stream to write to, unbuffered: the caller does the buffering.
  std::FILE* stream() const { return file; }
  // True when the header goes to a temporary file, so that nothing of a failed run reaches the
  // output.
  bool is_temporary() const { return !temporary_name.empty(); }
  // Closes the stream and puts the header in its place. Throws run_failure with "Could not write
  // output file NAME" (or "Could not write to standard output") when a write failed (written is
  // false) or closing or renaming fails; the output is then left as it was.
  void commit(bool written);

private:
  output_file(std::FILE* file, std::string name, std::string temporary_name, std::string target_name);
  // A device or pipe, written as the header comes.
  static output_file open_in_place(const std::string& name);
  // Closes the stream and removes the temporary file, if there is one.
  void discard() noexcept;
  [[noreturn]] void fail_to_write();

  std::FILE* file;
  // The name as given; empty for standard output.
  std::string name;
  // The temporary file being written, and the file it replaces when complete (the end of any
  // chain of symbolic links from the name); both empty when the file is written in place.
  std::string temporary_name;
  std::string target_name;
};

} // namespace tamro
