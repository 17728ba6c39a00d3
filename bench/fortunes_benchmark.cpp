// The fortunes page (13 rows from memory) rendered into a reused string by the generated templates
// of examples/fortunes, by the same serializer calls written by hand, by the page written by hand
// for speed on the serializer's output, and by ctemplate.
//
//   fortunes_benchmark [--fortunes_sql=PATH] [Google Benchmark options]
//   fortunes_benchmark [--fortunes_sql=PATH] --print=generated|by_hand|by_hand_tuned|ctemplate   prints one
//   page fortunes_benchmark [--fortunes_sql=PATH] --check   status 1 unless all renderers give the same page
#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "fortunes_page.h"
#include "fortunes_renderers.h"
#include "fortunes_rows.h"

namespace {

using renderer = std::function<void(const std::vector<fortunes::fortune>&, std::string&)>;

void run(benchmark::State& state, const renderer& render, const std::vector<fortunes::fortune>& rows) {
  std::string page;
  for (auto _ : state) {
    render(rows, page);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

} // namespace

int main(int argc, char** argv) {
  std::string sql_path = FORTUNES_SQL;
  std::string print;
  bool check = false;
  std::vector<char*> passed_on = {argv[0]};
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument.rfind("--fortunes_sql=", 0) == 0) {
      sql_path = argument.substr(15);
    } else if (argument == "--check") {
      check = true;
    } else if (argument.rfind("--print=", 0) == 0) {
      print = argument.substr(8);
    } else {
      passed_on.push_back(argv[at]);
    }
  }
  const std::vector<fortunes::fortune> rows = fortunes_bench::read_page_rows(sql_path);
  if (rows.size() != 13) {
    std::cerr << "fortunes_benchmark: " << sql_path << " gave " << rows.size() << " rows, not 13\n";
    return 1;
  }

  const fortunes_bench::ctemplate_renderer ctemplate;
  const std::vector<std::pair<std::string, renderer>> renderers = {
      {"generated", fortunes::render_fortunes_page},
      {"by_hand", fortunes_bench::render_by_hand},
      {"by_hand_tuned", fortunes_bench::render_by_hand_tuned},
      {"ctemplate", [&](const auto& page_rows, std::string& page) { ctemplate.render(page_rows, page); }},
  };
  if (check) {
    std::string expected;
    renderers.front().second(rows, expected);
    int status = 0;
    for (const auto& [name, render] : renderers) {
      std::string page = "left over from before";
      render(rows, page);
      if (page != expected) {
        std::cerr << "fortunes_benchmark: " << name << " renders another page than generated\n";
        status = 1;
      }
    }
    return status;
  }
  if (!print.empty()) {
    for (const auto& [name, render] : renderers) {
      if (name == print) {
        std::string page;
        render(rows, page);
        std::cout << page;
        return 0;
      }
    }
    std::cerr << "fortunes_benchmark: no renderer " << print << '\n';
    return 1;
  }
  for (const auto& [name, render] : renderers) {
    benchmark::RegisterBenchmark(("BM_fortunes/" + name).c_str(), run, render, rows);
  }
  int passed_on_count = static_cast<int>(passed_on.size());
  benchmark::Initialize(&passed_on_count, passed_on.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
