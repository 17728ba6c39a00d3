// A stand-in for clangd, built for the platform of the server under test: it speaks the
// protocol over its standard streams, answers the handshake, keeps the documents it is
// given, publishes an error on every "titel" in them, and answers completion and hover.
// It writes each message it gets to a log, one line each, and its arguments and the names
// of its environment beside it; it spells a Windows URI back as some tools do. A file beside the
// log (".mode") sets how it behaves: "answer" (the default), "hold" (it answers no request),
// "exit" (it exits with status 1 at a request), "deaf" (it reads nothing after the handshake),
// "flood" (it publishes diagnostics without end once a document is opened) or "bad" (at the
// next document opened it sends ten diagnostics that cannot be read, then answers again).
//
//   standin_clangd --log=error ... --standin-log=/tmp/x/log
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#ifdef _WIN32
#define environment_entries _environ
#else
extern char** environ;
#define environment_entries environ
#endif

namespace {

using nlohmann::json;

std::string log_path;
std::map<std::string, std::string> texts;

// The message as it goes out, times the count.
std::string framed(const json& message, std::size_t count = 1) {
  const std::string body = message.dump();
  const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string frames;
  while (count-- > 0) {
    frames += frame;
  }
  return frames;
}

void send_bytes(const std::string& bytes) {
  std::cout << bytes << std::flush;
  // The server has gone.
  if (!std::cout) {
    std::exit(0);
  }
}

void send(const json& message) { send_bytes(framed(message)); }

std::string mode() {
  std::ifstream in(log_path + ".mode");
  std::string word;
  in >> word;
  return word.empty() ? "answer" : word;
}

// The byte offset of a position whose columns count ASCII characters.
std::size_t offset_of(const std::string& text, const json& position) {
  std::size_t offset = 0;
  for (int line = position["line"].get<int>(); line > 0 && offset <= text.size(); --line) {
    offset = text.find('\n', offset);
    offset = offset == std::string::npos ? text.size() : offset + 1;
  }
  return std::min(text.size(), offset + position["character"].get<std::size_t>());
}

json position_of(const std::string& text, std::size_t offset) {
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t column =
      line_start == std::string::npos || offset == 0 ? offset : offset - line_start - 1;
  std::size_t line = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    line += text[i] == '\n';
  }
  return {{"line", line}, {"character", column}};
}

// The URI as another tool may spell it: on Windows with the drive letter in lower case and its
// colon escaped, "file:///c%3A/x" for "file:///C:/x".
std::string respelt(const std::string& uri) {
  if (uri.size() > 9 && uri.compare(0, 8, "file:///") == 0 &&
      std::isalpha(static_cast<unsigned char>(uri[8])) && uri[9] == ':') {
    return "file:///" + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(uri[8])))) +
           "%3A" + uri.substr(10);
  }
  return uri;
}

// The diagnostics of the document, sent count times (a flood in writes of many at a time).
void publish(const std::string& uri, const json& version, std::size_t count = 1) {
  const std::string& text = texts[uri];
  json diagnostics = json::array();
  for (std::size_t at = text.find("titel"); at != std::string::npos; at = text.find("titel", at + 1)) {
    diagnostics.push_back({{"range", {{"start", position_of(text, at)}, {"end", position_of(text, at + 5)}}},
                           {"severity", 1},
                           {"message", "No member named 'titel'"}});
  }
  send_bytes(framed({{"jsonrpc", "2.0"},
                     {"method", "textDocument/publishDiagnostics"},
                     {"params", {{"uri", respelt(uri)}, {"version", version}, {"diagnostics", diagnostics}}}},
                    count));
}

json answer(const std::string& method, const json& params) {
  const json& position = params["position"];
  const json before{
      {"start", {{"line", position["line"]}, {"character", position["character"].get<int>() - 4}}},
      {"end", position}};
  if (method == "textDocument/completion") {
    return {
        {"isIncomplete", true},
        {"items", {{{"label", "name_size"}, {"textEdit", {{"range", before}, {"newText", "name_size"}}}}}}};
  }
  if (method == "textDocument/hover") {
    return {{"contents", {{"kind", "markdown"}, {"value", "standin hover"}}}, {"range", before}};
  }
  return nullptr;
}

void handle(const json& message) {
  const std::string method = message.value("method", "");
  const json& params = message.contains("params") ? message["params"] : json();
  if (method == "initialize") {
    send({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", {{"capabilities", json::object()}}}});
  } else if (method == "shutdown") {
    send({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", nullptr}});
  } else if (method == "exit") {
    std::exit(0);
  } else if (method == "initialized" && mode() == "deaf") {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  } else if (method == "textDocument/didOpen") {
    const std::string uri = params["textDocument"]["uri"];
    texts[uri] = params["textDocument"]["text"];
    const std::string how = mode();
    if (how == "bad") {
      std::ofstream(log_path + ".mode") << "answer";
      // A line past what a position's count holds.
      const json bad = json::parse(R"({"start": {"line": 9223372036854775808, "character": 0},
                                       "end": {"line": 0, "character": 1}})");
      for (int i = 0; i < 10; ++i) {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", respelt(uri)}, {"diagnostics", {{{"range", bad}, {"message", "bad"}}}}}}});
      }
    }
    do {
      publish(uri, params["textDocument"]["version"], how == "flood" ? 4096 : 1);
    } while (how == "flood");
  } else if (method == "textDocument/didChange") {
    const std::string uri = params["textDocument"]["uri"];
    std::string& text = texts[uri];
    for (const json& change : params["contentChanges"]) {
      if (!change.contains("range")) {
        text = change["text"];
        continue;
      }
      const std::size_t start = offset_of(text, change["range"]["start"]);
      const std::size_t end = offset_of(text, change["range"]["end"]);
      text.replace(start, end - start, change["text"].get<std::string>());
    }
    publish(uri, params["textDocument"]["version"]);
  } else if (method == "$/cancelRequest") {
    send({{"jsonrpc", "2.0"}, {"id", params["id"]}, {"error", {{"code", -32800}, {"message", "cancelled"}}}});
  } else if (message.contains("id") && !method.empty()) {
    const std::string how = mode();
    if (how == "exit") {
      std::exit(1);
    }
    if (how == "answer") {
      send({{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", answer(method, params)}});
    }
  }
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  json arguments = json::array();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    arguments.push_back(word);
    if (word.rfind("--standin-log=", 0) == 0) {
      log_path = word.substr(14);
    }
  }
  if (log_path.empty()) {
    std::cerr << "standin_clangd: no --standin-log=PATH\n";
    return 2;
  }
  json names = json::array();
  for (char** entry = environment_entries; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    names.push_back(text.substr(0, text.find('=', 1)));
  }
  std::ofstream(log_path + ".arguments", std::ios::app) << arguments.dump() << "\n";
  std::ofstream(log_path + ".environment", std::ios::app) << names.dump() << "\n";
  std::ofstream log(log_path, std::ios::app | std::ios::binary);
  for (;;) {
    std::size_t length = 0;
    bool any = false;
    for (std::string line; std::getline(std::cin, line);) {
      any = true;
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (line.empty()) {
        break;
      }
      const std::string key = "Content-Length:";
      if (line.compare(0, key.size(), key) == 0) {
        length = std::stoul(line.substr(key.size()));
      }
    }
    if (!any || !std::cin) {
      return 0;
    }
    std::string body(length, '\0');
    if (!std::cin.read(body.data(), static_cast<std::streamsize>(length))) {
      return 0;
    }
    const json message = json::parse(body, nullptr, false);
    log << message.dump() << "\n" << std::flush;
    if (message.is_object()) {
      handle(message);
    }
  }
}
