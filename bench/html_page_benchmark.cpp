// Times the page of links_page.tpl.in, 1,000 links with values in an href, in an onclick attribute
// and in text: the header translated with --html, each value escaped for its place, against the
// header translated without it, every value escaped as HTML text. Both write into a string in place.
//
//   html_page_benchmark [benchmark options]   times the two
//   html_page_benchmark --check               status 1 unless each gives the bytes of the same calls
//                                             written by hand
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include <tamro/html_serializer.h>

#include "links_data.h"
#include "links_html/links_page.h"
#include "links_text/links_page.h"

namespace {

const links_bench::links_data& page_data() {
  static const links_bench::links_data data = links_bench::make_links_data(1000);
  return data;
}

void render_html_places(const links_bench::links_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  links_html::links_page(data, serialize).render();
}

void render_as_text(const links_bench::links_data& data, std::string& out) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  links_text::links_page(data, serialize).render();
}

// The calls of the header translated with --html, by hand; with in_places false, those of the other.
void render_by_hand(const links_bench::links_data& data, std::string& out, bool in_places) {
  auto serialize = tamro::make_html_serializer(tamro::in_place_string{out});
  serialize.text("<!DOCTYPE html>\n<html>\n<head><title>");
  serialize.escape(data.title);
  serialize.text("</title></head>\n<body>\n<ul>\n");
  for (const links_bench::link& item : data.items) {
    serialize.text("  <li><a href=\"");
    in_places ? serialize.escape_url(item.url) : serialize.escape(item.url);
    serialize.text("\" onclick=\"show('");
    in_places ? serialize.escape_script_string(item.name) : serialize.escape(item.name);
    serialize.text("')\">");
    serialize.escape(item.name);
    serialize.text("</a></li>\n");
  }
  serialize.text("</ul>\n</body>\n</html>\n");
}

// Each run renders into the same string so that its growth is paid once, not timed each time.
template <void (*RENDER_F)(const links_bench::links_data&, std::string&)>
void time_rendering(benchmark::State& state) {
  std::string out;
  RENDER_F(page_data(), out);
  const std::size_t size = out.size();
  for (auto _ : state) {
    out.clear();
    RENDER_F(page_data(), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

BENCHMARK(time_rendering<render_html_places>)->Name("html_places");
BENCHMARK(time_rendering<render_as_text>)->Name("as_text");

int check_renderings() {
  int status = 0;
  for (const bool in_places : {true, false}) {
    std::string generated;
    std::string by_hand;
    (in_places ? render_html_places : render_as_text)(page_data(), generated);
    render_by_hand(page_data(), by_hand, in_places);
    if (generated != by_hand) {
      std::cerr << (in_places ? "html_places" : "as_text") << " differs from the same calls by hand\n";
      status = 1;
    }
  }
  if (status == 0) {
    std::cout << "both renderings are those of their calls by hand\n";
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
