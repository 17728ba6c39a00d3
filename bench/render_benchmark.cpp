// Times renderings of the same page (1,000 items): by the header that tamro2cpp generates, by
// hand-written serializer calls (both with the example runtime's serializer and with the benchmark's
// appending serializer) and by ctemplate.
//
//   render_benchmark [benchmark options]   times the renderers
//   render_benchmark --check               renders once each; status 1 unless all give the same bytes
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

#include "renderers.h"

namespace {

constexpr int item_count = 1000;

const bench_page::page_data& page_data() {
  static const bench_page::page_data data = bench_page::make_page_data(item_count);
  return data;
}

// Each run renders into the same string so that its growth is paid once, not timed each time.
template <typename RENDER_T> void time_rendering(benchmark::State& state, RENDER_T render) {
  std::string out;
  render(page_data(), out);
  const std::size_t size = out.size();
  for (auto _ : state) {
    out.clear();
    render(page_data(), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void generated_header(benchmark::State& state) { time_rendering(state, bench_page::render_generated); }

void hand_written(benchmark::State& state) { time_rendering(state, bench_page::render_by_hand); }

void generated_header_appending(benchmark::State& state) {
  time_rendering(state, bench_page::render_generated_appending);
}

void hand_written_appending(benchmark::State& state) {
  time_rendering(state, bench_page::render_by_hand_appending);
}

void ctemplate_engine(benchmark::State& state) {
  const bench_page::ctemplate_renderer renderer;
  time_rendering(state,
                 [&](const bench_page::page_data& data, std::string& out) { renderer.render(data, out); });
}

BENCHMARK(generated_header);
BENCHMARK(hand_written);
BENCHMARK(generated_header_appending);
BENCHMARK(hand_written_appending);
BENCHMARK(ctemplate_engine);

// Prints where two renderings part, with a little of each.
void report_difference(const char* name, const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
    ++at;
  }
  const std::size_t from = at < 40 ? 0 : at - 40;
  std::cerr << name << " differs from the generated header's rendering at byte " << at
            << ":\n  generated: " << expected.substr(from, 80) << "\n  " << name << ": "
            << actual.substr(from, 80) << "\n";
}

int check_renderings() {
  std::string generated;
  std::string by_hand;
  std::string by_ctemplate;
  std::string generated_appending;
  std::string by_hand_appending;
  bench_page::render_generated(page_data(), generated);
  bench_page::render_by_hand(page_data(), by_hand);
  bench_page::ctemplate_renderer().render(page_data(), by_ctemplate);
  bench_page::render_generated_appending(page_data(), generated_appending);
  bench_page::render_by_hand_appending(page_data(), by_hand_appending);
  int status = 0;
  const std::pair<const char*, const std::string*> others[] = {
      {"hand-written", &by_hand},
      {"ctemplate", &by_ctemplate},
      {"generated, appending", &generated_appending},
      {"hand-written, appending", &by_hand_appending}};
  for (const auto& [name, rendering] : others) {
    if (*rendering != generated) {
      report_difference(name, generated, *rendering);
      status = 1;
    }
  }
  if (status == 0) {
    std::cout << "all renderings are the same " << generated.size() << " bytes\n";
  }
  return status;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
    return check_renderings();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
