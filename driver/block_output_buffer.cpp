// The block output buffer: pieces are copied into one large block, which goes
// to the file in a single write whenever it fills up and when it is flushed.
#include "driver/block_output_buffer.h"

#include <cstring>

namespace tamro {

namespace {

// Large enough that writing a big header takes few system calls.
constexpr std::size_t block_size = 1 << 20;

} // namespace

block_output_buffer::block_output_buffer(std::FILE* target)
    // Left uninitialised: clearing the block would touch every page of it,
    // which costs a small run more than its whole translation.
    : file(target), block(new char[block_size]) {
  setp(block.get(), block.get() + block_size);
}

block_output_buffer::int_type block_output_buffer::overflow(int_type c) {
  if (!write_block()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize block_output_buffer::xsputn(const char* data, std::streamsize size) {
  const auto wanted = static_cast<std::size_t>(size);
  if (wanted <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), data, wanted);
    pbump(static_cast<int>(wanted));
    return size;
  }
  if (!write_block()) {
    return 0;
  }
  // A piece larger than the block goes out directly, without a copy.
  if (wanted >= block_size) {
    return write_to_file(data, wanted) ? size : 0;
  }
  std::memcpy(pptr(), data, wanted);
  pbump(static_cast<int>(wanted));
  return size;
}

int block_output_buffer::sync() { return write_block() && std::fflush(file) == 0 ? 0 : -1; }

bool block_output_buffer::write_block() {
  const auto gathered = static_cast<std::size_t>(pptr() - pbase());
  setp(block.get(), block.get() + block_size);
  return write_to_file(block.get(), gathered);
}

bool block_output_buffer::write_to_file(const char* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

} // namespace tamro
