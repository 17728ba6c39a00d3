// The run of the tool, from the command line to the written header.
#include "driver/driver.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>

#include "driver/block_output_buffer.h"
#include "driver/command_line.h"
#include "driver/output_file.h"
#include "driver/platform.h"
#include "generator/generator.h"
#include "reader/reader.h"

namespace tamro {

namespace {

// The template as a C stream; the line source reads it in blocks of its own.
struct input_file {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  std::string name;
};

// A template error, with the place it was found.
struct template_failure {
  std::string filename;
  std::uint64_t line_number;
  std::string line;
  std::string message;
};

bool is_directory(const std::string& name) {
  std::error_code ignored;
  return std::filesystem::is_directory(path_of(name), ignored);
}

input_file open_input(const std::string& name) {
  input_file input;
  input.name = name;
  input.file.reset(open_file(name, "rb"));
  if (!input.file || is_directory(name)) {
    throw run_failure("Could not open " + name);
  }
  // The line source does the buffering, a block at a time.
  std::setvbuf(input.file.get(), nullptr, _IONBF, 0);
  return input;
}

[[noreturn]] void fail_to_read(const input_file& input) { throw run_failure("Could not read " + input.name); }

// The bytes of a whole template, held once; the room it grows into is left
// uninitialised, since reading fills it.
class template_bytes {
public:
  explicit template_bytes(std::size_t first_capacity)
      : bytes(new char[first_capacity]), capacity(first_capacity) {}

  // Reads the rest of the file into it.
  void read(std::FILE* file) {
    while (true) {
      if (size == capacity) {
        grow();
      }
      const std::size_t wanted = capacity - size;
      const std::size_t got = std::fread(bytes.get() + size, 1, wanted, file);
      size += got;
      if (got < wanted) {
        return;
      }
    }
  }
  std::string_view text() const { return std::string_view(bytes.get(), size); }

private:
  void grow() {
    std::unique_ptr<char[]> larger(new char[2 * capacity]);
    std::memcpy(larger.get(), bytes.get(), size);
    bytes = std::move(larger);
    capacity *= 2;
  }

  std::unique_ptr<char[]> bytes;
  std::size_t capacity;
  std::size_t size = 0;
};

// The whole template, read once, so that checking it and writing its header see the same bytes.
template_bytes read_whole(const input_file& input) {
  // A regular file fits in one block of its size, with a byte to spare so that the end is
  // found without growing it; whatever else there is (a pipe, a file that grew) grows as it comes.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::is_regular_file(path_of(input.name), error)
                                  ? std::filesystem::file_size(path_of(input.name), error)
                                  : 0;
  template_bytes whole(!error && size > 0 ? static_cast<std::size_t>(size) + 1 : 1 << 16);
  whole.read(input.file.get());
  if (std::ferror(input.file.get())) {
    fail_to_read(input);
  }
  return whole;
}

// The output file, checked first against the source: writing the header must never
// replace or extend the template itself.
output_file open_output(const options& scanned) {
  if (scanned.output_name.empty()) {
    // As in "tamro2cpp t.tpl >> t.tpl".
    if (standard_output_is_file(scanned.source_name)) {
      throw run_failure("Standard output is the same file as the source file: " + scanned.source_name);
    }
    return output_file::standard_output();
  }
  if (is_same_file(scanned.source_name, scanned.output_name)) {
    throw run_failure("Output file is the same as the source file: " + scanned.output_name);
  }
  return output_file::open(scanned.output_name);
}

parse_context make_context(const options& scanned, std::ostream& output) {
  parse_context context(output, scanned.source_name);
  context.report_exceptions = scanned.report_exceptions;
  context.line_directives = scanned.line_directives;
  context.strict = scanned.strict;
  context.html = scanned.html;
  return context;
}

template_failure failure_of(const parse_context& context, const parse_error& error) {
  return template_failure{context.filename, context.line_number, std::string(context.line), error.message()};
}

// Into a temporary file, which nobody sees before it is complete: the header is written
// while the template is read, in one pass.
void translate_in_one_pass(const options& scanned, const input_file& input, std::ostream& header) {
  line_source source(input.file.get());
  parse_context context = make_context(scanned, header);
  try {
    write_header(context, source);
  } catch (const parse_error& error) {
    // A template cut short by a read error is not what the user wrote.
    if (source.failed()) {
      fail_to_read(input);
    }
    throw failure_of(context, error);
  }
  if (source.failed()) {
    fail_to_read(input);
  }
}

// Anywhere else the first byte written stays written, so the whole template is checked
// before the header is written from the same bytes.
void translate_in_two_passes(const options& scanned, const input_file& input, std::ostream& header) {
  const template_bytes whole = read_whole(input);
  const std::string_view text = whole.text();
  {
    line_source source(text);
    parse_context context = make_context(scanned, header);
    try {
      check_lines(context, source);
    } catch (const parse_error& error) {
      throw failure_of(context, error);
    }
  }
  line_source source(text);
  parse_context context = make_context(scanned, header);
  write_header(context, source);
}

void report_template_failure(const template_failure& failure, options::error_format format) {
  if (format == options::error_format::gnu) {
    std::cerr << failure.filename << ":" << failure.line_number << ": error: " << failure.message
              << std::endl;
    return;
  }
  std::cerr << "Parse error in file: " << failure.filename << "\n"
            << "Line number: " << failure.line_number << "\n"
            << "Message: " << failure.message << "\n"
            << "Line: " << failure.line << std::endl;
}

// Writes one diagnostic line to standard error; gives the failure status 1.
int report_failure(const std::string& message, options::error_format format) {
  if (format == options::error_format::gnu) {
    std::cerr << "tamro2cpp: error: ";
  }
  std::cerr << message << std::endl;
  return 1;
}

// The header on its way to the output: one large block in front of the output file.
struct header_stream {
  explicit header_stream(const output_file& output) : buffer(output.stream()), stream(&buffer) {}

  block_output_buffer buffer;
  std::ostream stream;
};

void translate(const options& scanned, const input_file& input, const output_file& output,
               std::ostream& header) {
  if (output.is_temporary()) {
    translate_in_one_pass(scanned, input, header);
  } else {
    translate_in_two_passes(scanned, input, header);
  }
}

// Puts the whole header in its place, or reports that it could not be written.
void finish(output_file& output, std::ostream& header) {
  header.flush();
  output.commit(bool(header));
}

void translate_file(const options& scanned) {
  const input_file input = open_input(scanned.source_name);
  output_file output = open_output(scanned);
  header_stream header(output);
  translate(scanned, input, output, header.stream);
  finish(output, header.stream);
}

} // namespace

int run(int argc, const char* const* argv) {
  std::ios::sync_with_stdio(false);
  options scanned;
  try {
    scanned = scan_arguments(argc, argv);
  } catch (const usage_error& error) {
    return print_usage(error.what());
  }
  switch (scanned.wanted) {
  case options::request::help: print_help(); return 0;
  case options::request::version: print_version(); return 0;
  case options::request::translate: break;
  }
  try {
    translate_file(scanned);
    return 0;
  } catch (const run_failure& failure) {
    return report_failure(failure.what(), scanned.errors);
  } catch (const template_failure& failure) {
    report_template_failure(failure, scanned.errors);
    return 1;
  } catch (const std::bad_alloc&) {
    return report_failure("Not enough memory to translate " + scanned.source_name, scanned.errors);
  }
}

} // namespace tamro
