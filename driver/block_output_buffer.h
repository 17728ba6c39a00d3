// A stream buffer that gathers the header in one large block and hands it to a
// C stream a whole block at a time, so that each piece of the header costs a
// copy and no more.
//
//   block_output_buffer buffer(file);
//   std::ostream out(&buffer);
//   out << "piece";                         copied into the block
//   out.flush();                            the block goes to the file
#pragma once

#include <cstdio>
#include <memory>
#include <streambuf>

namespace tamro {

// Collects output in a block of its own and writes it to a C stream when the block is full or flushed.
class block_output_buffer : public std::streambuf {
public:
  // Writes to the target file, which the caller opened and closes; it should be unbuffered.
  explicit block_output_buffer(std::FILE* target);
  block_output_buffer(const block_output_buffer&) = delete;
  block_output_buffer& operator=(const block_output_buffer&) = delete;

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

private:
  // Writes the bytes gathered so far and empties the block; false when the file refused them.
  bool write_block();
  // Writes bytes straight to the file; false when the file refused them.
  bool write_to_file(const char* data, std::size_t size);

  std::FILE* file;
  std::unique_ptr<char[]> block;
};

} // namespace tamro
