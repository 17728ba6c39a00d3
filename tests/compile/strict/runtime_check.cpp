// Instantiates every part of the runtime, so that a strict warning set sees all of its templates:
// both serializers over every target, each kind of value through escape, raw and text, raw values,
// the moves of a string written in place, and the exception reports.
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <tamro/basic_serializer.h>
#include <tamro/char_output.h>
#include <tamro/html_escape.h>
#include <tamro/html_serializer.h>
#include <tamro/raw_type.h>
#include <tamro/terminal.h>
#include <tamro/text_serializer.h>

namespace {

// A value that an output stream writes, for the serializers' last resort.
struct point {
  int x;
  int y;
};

std::ostream& operator<<(std::ostream& out, const point& p) { return out << p.x << ',' << p.y; }

// Sends one of each kind of value through every operation of the serializer.
template <typename SERIALIZER_T> void write_everything(SERIALIZER_T& serialize) {
  const std::string text = "<a & b>";
  const std::string_view view = text;
  serialize.text("literal \"text\"\n");
  serialize.escape(text);
  serialize.escape(view);
  serialize.escape("a literal");
  serialize.escape('<');
  serialize.escape(true);
  serialize.escape(-42);
  serialize.escape(42u);
  serialize.escape(static_cast<unsigned long long>(-1));
  serialize.escape(2.5);
  serialize.escape(point{1, 2});
  serialize.escape(tamro::raw(text));
  serialize.escape(tamro::raw(std::string("<b>")));
  serialize.raw(text);
  serialize.raw(7);
  serialize.raw(point{3, 4});
}

// The same through an output that its own escaping writes to.
struct upper_case {
  template <typename TARGET_T> static void write(tamro::char_output<TARGET_T>& out, std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    out.append(upper);
  }
};

} // namespace

int main() {
  std::string in_place;
  {
    auto serialize = tamro::make_html_serializer(tamro::in_place_string{in_place});
    write_everything(serialize);
    serialize.finish();
    auto moved = std::move(serialize);
    write_everything(moved);
    auto assigned = tamro::make_html_serializer(tamro::in_place_string{in_place});
    assigned = std::move(moved);
  }
  std::string appended;
  auto to_string = tamro::make_html_serializer(appended);
  write_everything(to_string);
  std::ostringstream stream;
  auto to_stream = tamro::make_text_serializer(stream);
  write_everything(to_stream);
  std::vector<char> bytes;
  tamro::text_serializer to_vector(std::back_inserter(bytes));
  write_everything(to_vector);
  std::string plain;
  auto text = tamro::make_text_serializer(tamro::in_place_string{plain});
  write_everything(text);
  tamro::basic_serializer<std::back_insert_iterator<std::string>, upper_case> own(
      std::back_inserter(appended));
  write_everything(own);
  std::string escaped(tamro::html_escape_room(in_place.size()), '\0');
  tamro::escape_html(in_place.data(), in_place.size(), escaped.data());
  for (const tamro::exception_report& report : to_string.reported()) {
    stream << report.line << report.expression << report.message();
  }
  static_cast<void>(tamro::terminal);
  return appended.empty() || bytes.empty() ? 1 : 0;
}
