// HTML escaping of 1 MiB of text with no, 2 percent and 30 percent special bytes: the runtime's
// escaping a block at a time (64-bit words, SSE2 registers, and the SSSE3, AVX2 and AVX-512 ones that
// the processor has, the widest as the serializer takes them), the plain loop over the bytes, and
// memcpy of the same bytes, the most any escaping can reach. Figures are bytes of input per second.
//
//   escape_benchmark --check      checks that every escaping writes the same bytes, and exits
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tamro/html_escape.h>

namespace {

constexpr std::size_t text_size = 1 << 20;

// Text of letters, spaces and multi-byte UTF-8, with special bytes at random places.
std::string make_text(int percent_special) {
  std::mt19937 random(static_cast<unsigned>(percent_special) + 1);
  constexpr std::string_view ordinary = "abcdefghijklmnopqrstuvwxyz ABCDEFG 0123456789.,\xe2\x80\x94";
  constexpr std::string_view special = "&<>\"'";
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> pick_ordinary(0, ordinary.size() - 1);
  std::uniform_int_distribution<std::size_t> pick_special(0, special.size() - 1);
  std::string text(text_size, ' ');
  for (char& c : text) {
    c = percent(random) < percent_special ? special[pick_special(random)] : ordinary[pick_ordinary(random)];
  }
  return text;
}

// The plain loop: each byte is looked at and written on its own.
char* escape_byte_by_byte(const char* text, std::size_t size, char* to) {
  for (const char* end = text + size; text != end; ++text) {
    const std::string_view entity = tamro::html_entity(*text);
    if (entity.empty()) {
      *to++ = *text;
    } else {
      std::memcpy(to, entity.data(), entity.size());
      to += entity.size();
    }
  }
  return to;
}

using escaping = char* (*)(const char*, std::size_t, char*);

char* copy_bytes(const char* text, std::size_t size, char* to) {
  std::memcpy(to, text, size);
  return to + size;
}

template <escaping ESCAPE> void BM_escape(benchmark::State& state) {
  const std::string text = make_text(static_cast<int>(state.range(0)));
  std::vector<char> room(tamro::html_escape_room(text.size()));
  for (auto _ : state) {
    char* const end = ESCAPE(text.data(), text.size(), room.data());
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void percents(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("percent_special")->Arg(0)->Arg(2)->Arg(30);
}

BENCHMARK(BM_escape<copy_bytes>)->Name("BM_escape/memcpy")->Apply(percents);
BENCHMARK(BM_escape<escape_byte_by_byte>)->Name("BM_escape/byte_loop")->Apply(percents);
BENCHMARK(BM_escape<tamro::escape_html<tamro::escape_blocks>>)->Name("BM_escape/widest")->Apply(percents);
BENCHMARK(BM_escape<tamro::escape_html<tamro::word_blocks>>)->Name("BM_escape/words")->Apply(percents);
#if defined(TAMRO_HAS_SSE2)
BENCHMARK(BM_escape<tamro::escape_html<tamro::sse2_blocks>>)->Name("BM_escape/sse2")->Apply(percents);
#endif
#if defined(TAMRO_HAS_X86_BLOCKS)
// Each kind that the processor has.
void each_kind_the_processor_has() {
  if (tamro::processor_escape_blocks() >= tamro::escape_block_kind::ssse3) {
    benchmark::RegisterBenchmark("BM_escape/ssse3", BM_escape<tamro::escape_html<tamro::ssse3_blocks>>)
        ->Apply(percents);
  }
  if (tamro::processor_escape_blocks() >= tamro::escape_block_kind::avx2) {
    benchmark::RegisterBenchmark("BM_escape/avx2", BM_escape<tamro::escape_html<tamro::avx2_blocks>>)
        ->Apply(percents);
  }
  if (tamro::processor_escape_blocks() >= tamro::escape_block_kind::avx512) {
    benchmark::RegisterBenchmark("BM_escape/avx512", BM_escape<tamro::escape_html<tamro::avx512_blocks>>)
        ->Apply(percents);
  }
}
#endif

// Every escaping must write what the byte loop writes.
int check() {
  int failures = 0;
  for (const int percent : {0, 2, 30}) {
    const std::string text = make_text(percent);
    std::vector<char> expected(tamro::html_escape_room(text.size()));
    std::vector<char> got(expected.size());
    const std::size_t expected_size = static_cast<std::size_t>(
        escape_byte_by_byte(text.data(), text.size(), expected.data()) - expected.data());
    std::vector<escaping> escapings = {tamro::escape_html<tamro::word_blocks>,
                                       tamro::escape_html<tamro::escape_blocks>};
#if defined(TAMRO_HAS_SSE2)
    escapings.push_back(tamro::escape_html<tamro::sse2_blocks>);
#endif
#if defined(TAMRO_HAS_X86_BLOCKS)
    const tamro::escape_block_kind widest = tamro::processor_escape_blocks();
    for (const auto& [kind, escape] :
         {std::pair{tamro::escape_block_kind::ssse3, escaping{tamro::escape_html<tamro::ssse3_blocks>}},
          std::pair{tamro::escape_block_kind::avx2, escaping{tamro::escape_html<tamro::avx2_blocks>}},
          std::pair{tamro::escape_block_kind::avx512, escaping{tamro::escape_html<tamro::avx512_blocks>}}}) {
      if (kind <= widest) {
        escapings.push_back(escape);
      }
    }
#endif
    for (const escaping escape : escapings) {
      const std::size_t size =
          static_cast<std::size_t>(escape(text.data(), text.size(), got.data()) - got.data());
      if (size != expected_size || std::memcmp(got.data(), expected.data(), size) != 0) {
        std::cerr << "escaping differs from the byte loop at " << percent << "% special bytes\n";
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--check") {
    return check();
  }
#if defined(TAMRO_HAS_X86_BLOCKS)
  each_kind_the_processor_has();
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
