// Tests of the block-at-a-time HTML escaping, on both kinds of block (SSE2 registers where the
// processor has them, and 64-bit words everywhere): every special byte at every place of a block and
// across the edges of blocks, every byte value, and random texts, each compared with the escaping of
// one byte at a time. Each text and its room are allocated to their exact size, so that the sanitizer
// builds and memcheck catch a read past the text or a write past the room; and texts that end at the
// end of a mapped page, or begin at its start, with a page that cannot be read beside them, show a
// read outside the text in any build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define TAMRO_TESTS_HAVE_MMAP 1
#endif

#include <tamro/html_escape.h>

#include "escaped_one_by_one.h"

namespace {

using runtime_tests::escaped_one_by_one;

// Escapes a copy of the text held in memory of its exact size into room of exactly the size asked for.
template <typename BLOCKS_T> std::string escaped_by_blocks(std::string_view text) {
  const std::unique_ptr<char[]> source(new char[text.size()]);
  text.copy(source.get(), text.size());
  const std::size_t room_size = tamro::html_escape_room(text.size());
  const std::unique_ptr<char[]> room(new char[room_size]);
  char* const end = tamro::escape_html<BLOCKS_T>(source.get(), text.size(), room.get());
  EXPECT_LE(end, room.get() + room_size);
  return std::string(room.get(), end);
}

// Each kind of block the build has, with its name and whether the processor running the tests has it.
template <typename BLOCKS_T> struct block_kind;
template <> struct block_kind<tamro::word_blocks> {
  static constexpr const char* name = "words";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::words;
};
#if defined(TAMRO_HAS_SSE2)
template <> struct block_kind<tamro::sse2_blocks> {
  static constexpr const char* name = "sse2";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::sse2;
};
#endif
#if defined(TAMRO_HAS_X86_BLOCKS)
template <> struct block_kind<tamro::ssse3_blocks> {
  static constexpr const char* name = "ssse3";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::ssse3;
};
template <> struct block_kind<tamro::avx2_blocks> {
  static constexpr const char* name = "avx2";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::avx2;
};
template <> struct block_kind<tamro::avx512_blocks> {
  static constexpr const char* name = "avx512";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::avx512;
};
#endif

// Each kind's tests run where the processor has it; the others are skipped, and say so.
template <typename BLOCKS_T> class html_escape : public testing::Test {
protected:
  void SetUp() override {
    if (tamro::processor_escape_blocks() < block_kind<BLOCKS_T>::kind) {
      GTEST_SKIP() << "this processor has no " << block_kind<BLOCKS_T>::name << " blocks";
    }
  }
};

#if defined(TAMRO_HAS_X86_BLOCKS)
using block_kinds = testing::Types<tamro::word_blocks, tamro::sse2_blocks, tamro::ssse3_blocks,
                                   tamro::avx2_blocks, tamro::avx512_blocks, tamro::escape_blocks>;
#elif defined(TAMRO_HAS_SSE2)
using block_kinds = testing::Types<tamro::word_blocks, tamro::sse2_blocks, tamro::escape_blocks>;
#else
using block_kinds = testing::Types<tamro::word_blocks, tamro::escape_blocks>;
#endif

// The blocks that the processor has: its widest kind, tested as the serializer takes it.
template <> struct block_kind<tamro::escape_blocks> {
  static constexpr const char* name = "widest";
  static constexpr tamro::escape_block_kind kind = tamro::escape_block_kind::words;
};

class block_name {
public:
  template <typename T> static std::string GetName(int) { return block_kind<T>::name; }
};

TYPED_TEST_SUITE(html_escape, block_kinds, block_name);

// The width of a kind's blocks; the widest for the processor's blocks, whose tests cover those of
// the narrower kinds too.
template <typename BLOCKS_T> constexpr std::size_t block_size() {
  if constexpr (std::is_same_v<BLOCKS_T, tamro::escape_blocks>) {
    return 64;
  } else {
    return BLOCKS_T::size;
  }
}

constexpr std::string_view special_bytes = "&<>\"'";

TYPED_TEST(html_escape, each_special_byte_at_every_place_of_texts_up_to_four_blocks) {
  constexpr std::size_t block = block_size<TypeParam>();
  for (std::size_t size = 1; size <= 4 * block + 1; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char special : special_bytes) {
        std::string text(size, 'a');
        text[at] = special;
        const std::string escaped = escaped_by_blocks<TypeParam>(text);
        if (escaped != escaped_one_by_one(text)) {
          ADD_FAILURE() << "'" << special << "' at " << at << " of " << size << ": " << escaped;
          return;
        }
      }
    }
  }
}

TYPED_TEST(html_escape, special_bytes_on_both_sides_of_every_block_edge) {
  constexpr std::size_t block = block_size<TypeParam>();
  const std::size_t size = 5 * block;
  for (std::size_t edge = block; edge < size; edge += block) {
    for (const char before : special_bytes) {
      for (const char after : special_bytes) {
        for (std::size_t gap = 0; gap <= 2; ++gap) {
          // The first special byte ends a block; the second begins the next, or one or two later.
          std::string text(size, 'b');
          text[edge - 1] = before;
          text[edge + gap] = after;
          EXPECT_EQ(escaped_one_by_one(text), escaped_by_blocks<TypeParam>(text))
              << "around the edge at " << edge << ", gap " << gap;
        }
      }
    }
  }
  // A text of nothing but special bytes, ending at, just before and just after an edge.
  for (std::size_t count : {block - 1, block, block + 1, 2 * block, 3 * block + 1}) {
    std::string text;
    for (std::size_t at = 0; at < count; ++at) {
      text += special_bytes[at % special_bytes.size()];
    }
    EXPECT_EQ(escaped_one_by_one(text), escaped_by_blocks<TypeParam>(text)) << count << " special bytes";
  }
}

TYPED_TEST(html_escape, every_byte_value_alone_and_at_every_place_of_a_block) {
  constexpr std::size_t block = block_size<TypeParam>();
  std::string every_byte;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    every_byte += byte;
    EXPECT_EQ(escaped_one_by_one(std::string(1, byte)), escaped_by_blocks<TypeParam>(std::string(1, byte)))
        << "byte " << value;
    for (std::size_t at = 0; at < 2 * block; ++at) {
      std::string text(3 * block, 'z');
      text[at] = byte;
      ASSERT_EQ(escaped_one_by_one(text), escaped_by_blocks<TypeParam>(text))
          << "byte " << value << " at " << at;
    }
  }
  EXPECT_EQ(escaped_one_by_one(every_byte), escaped_by_blocks<TypeParam>(every_byte));
  EXPECT_EQ(escaped_one_by_one(every_byte + every_byte),
            escaped_by_blocks<TypeParam>(every_byte + every_byte));
}

TYPED_TEST(html_escape, empty_text_writes_nothing) { EXPECT_EQ("", escaped_by_blocks<TypeParam>("")); }

TYPED_TEST(html_escape, random_texts_agree_with_one_byte_at_a_time) {
  std::mt19937 random(20261231);
  // Texts from sparse to dense in special bytes, over all byte values and over a few letters.
  for (int round = 0; round < 4000; ++round) {
    const std::size_t size =
        std::uniform_int_distribution<std::size_t>(0, round % 10 == 0 ? 3000 : 120)(random);
    const int percent_special = std::uniform_int_distribution<int>(0, 100)(random);
    const bool all_bytes = round % 2 == 0;
    std::string text;
    for (std::size_t at = 0; at < size; ++at) {
      if (std::uniform_int_distribution<int>(0, 99)(random) < percent_special) {
        text +=
            special_bytes[std::uniform_int_distribution<std::size_t>(0, special_bytes.size() - 1)(random)];
      } else if (all_bytes) {
        text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      } else {
        text += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 3)(random));
      }
    }
    const std::string escaped = escaped_by_blocks<TypeParam>(text);
    if (escaped != escaped_one_by_one(text)) {
      ADD_FAILURE() << "round " << round << ", " << size << " bytes, " << percent_special << "% special";
      return;
    }
  }
}

#if defined(TAMRO_TESTS_HAVE_MMAP)
// One page that can be read and written between two that cannot be touched at all.
class guarded_page {
public:
  guarded_page() : page_size(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* const mapped = mmap(nullptr, 3 * page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      region = static_cast<char*>(mapped);
      if (mprotect(region + page_size, page_size, PROT_READ | PROT_WRITE) != 0) {
        munmap(region, 3 * page_size);
        region = nullptr;
      }
    }
  }
  guarded_page(const guarded_page&) = delete;
  guarded_page& operator=(const guarded_page&) = delete;
  ~guarded_page() {
    if (region != nullptr) {
      munmap(region, 3 * page_size);
    }
  }

  bool mapped() const { return region != nullptr; }
  char* begin() const { return region + page_size; }
  char* end() const { return region + 2 * page_size; }

private:
  std::size_t page_size;
  char* region = nullptr;
};

TYPED_TEST(html_escape, reads_nothing_outside_a_text_at_either_end_of_a_mapped_page) {
  const guarded_page page;
  ASSERT_TRUE(page.mapped());
  const std::size_t room_size = tamro::html_escape_room(5 * block_size<TypeParam>());
  const std::unique_ptr<char[]> room(new char[room_size]);
  // Plain texts, texts that end or begin with a byte to escape, and texts of nothing else, of every
  // size up to five blocks: each once against the end of the page and once against its start.
  for (std::size_t size = 1; size <= 5 * block_size<TypeParam>(); ++size) {
    for (const std::string& text : {std::string(size, 'p'), std::string(size - 1, 'p') + '<',
                                    '"' + std::string(size - 1, 'p'), std::string(size, '&')}) {
      for (char* const at : {page.end() - size, page.begin()}) {
        std::memcpy(at, text.data(), size);
        char* const end = tamro::escape_html<TypeParam>(at, size, room.get());
        ASSERT_EQ(escaped_one_by_one(text), std::string(room.get(), end))
            << size << " bytes at the " << (at == page.begin() ? "start" : "end") << " of the page";
      }
    }
  }
}
#else
TYPED_TEST(html_escape, reads_nothing_outside_a_text_at_either_end_of_a_mapped_page) {
  GTEST_SKIP() << "no mmap on this system";
}
#endif

TEST(escape_blocks, default_blocks_are_a_kind_the_build_has) {
#if defined(TAMRO_HAS_X86_BLOCKS)
  EXPECT_GE(tamro::processor_escape_blocks(), tamro::escape_block_kind::sse2);
#elif defined(TAMRO_HAS_SSE2)
  EXPECT_EQ(tamro::escape_block_kind::sse2, tamro::processor_escape_blocks());
#else
  EXPECT_EQ(tamro::escape_block_kind::words, tamro::processor_escape_blocks());
#endif
  char room[tamro::html_escape_room(9)];
  char* const end = tamro::escape_html("<a href=", 8, room);
  EXPECT_EQ("&lt;a href=", std::string(room, end));
}

} // namespace
