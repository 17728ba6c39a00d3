// Times renderings of the same page (1,000 items): by the header that tamro2cpp generates, by
// hand-written serializer calls (each with the example runtime's serializer writing into the string
// in place and appending to it) and by ctemplate.
//
//   render_benchmark [benchmark options]   times the renderers
//   render_benchmark --check               renders once each; status 1 unless all give the same bytes
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "renderers.h"

namespace {

constexpr int item_count = 1000;

const bench_page::page_data& page_data() {
  static const bench_page::page_data data = bench_page::make_page_data(item_count);
  return data;
}

// The template is loaded and parsed on the first call, which the timing makes before it starts.
void render_ctemplate(const bench_page::page_data& data, std::string& out) {
  static const bench_page::ctemplate_renderer renderer;
  renderer.render(data, out);
}

// One way to render the page, under its benchmark name.
struct renderer {
  const char* name;
  void (*render)(const bench_page::page_data&, std::string&);
};

// The first is the one the others are checked against.
const renderer renderers[] = {
    {"generated_header", bench_page::render_generated},
    {"hand_written", bench_page::render_by_hand},
    {"hand_written_local", bench_page::render_by_hand_local},
    {"generated_header_appending", bench_page::render_generated_appending},
    {"hand_written_appending", bench_page::render_by_hand_appending},
    {"hand_written_local_appending", bench_page::render_by_hand_local_appending},
    {"ctemplate_engine", render_ctemplate},
};

// Each run renders into the same string so that its growth is paid once, not timed each time.
void time_rendering(benchmark::State& state, const renderer& timed) {
  std::string out;
  timed.render(page_data(), out);
  const std::size_t size = out.size();
  for (auto _ : state) {
    out.clear();
    timed.render(page_data(), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Prints where two renderings part, with a little of each.
void report_difference(const char* name, const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
    ++at;
  }
  const std::size_t from = at < 40 ? 0 : at - 40;
  std::cerr << name << " differs from " << renderers[0].name << " at byte " << at << ":\n  "
            << renderers[0].name << ": " << expected.substr(from, 80) << "\n  " << name << ": "
            << actual.substr(from, 80) << "\n";
}

int check_renderings() {
  std::string expected;
  renderers[0].render(page_data(), expected);
  int status = 0;
  for (const renderer& other : renderers) {
    std::string rendering;
    other.render(page_data(), rendering);
    if (rendering != expected) {
      report_difference(other.name, expected, rendering);
      status = 1;
    }
  }
  if (status == 0) {
    std::cout << "all renderings are the same " << expected.size() << " bytes\n";
  }
  return status;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
    return check_renderings();
  }
  for (const renderer& timed : renderers) {
    benchmark::RegisterBenchmark(timed.name, time_rendering, timed);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
