// The class emitters: the class template of a class directive, the member
// declarations, and the generator struct and object at the class end.
#include "generator/generator.h"

namespace tamro {

std::string make_alias_name(std::string_view class_name) {
  // Leading "::" pairs are dropped; every later "::" becomes "_". One pass
  // from the left gives the same as repeatedly rewriting the first "::".
  std::size_t i = 0;
  while (class_name.substr(i, 2) == "::") {
    i += 2;
  }
  std::string alias;
  alias.reserve(class_name.size() - i + 8);
  while (i < class_name.size()) {
    if (class_name.substr(i, 2) == "::") {
      alias.push_back('_');
      i += 2;
    } else {
      alias.push_back(class_name[i]);
      ++i;
    }
  }
  alias.append("_t_alias");
  return alias;
}

void header_writer::write_class_begin(std::uint64_t n, const class_info& info) {
  declared_aliases.clear();
  const bool has_parent = !info.parent_name.empty();
  // The class head spans several header lines; a directive before its name and one
  // before its base clause report a clash of the name or an unknown parent at the
  // class directive's line.
  write("template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>\n");
  write_line_directive(n);
  write("\nstruct ");
  write_escaped(info.name);
  write("_t\n");
  if (has_parent) {
    write_line_directive(n);
    write("\n  : public ");
    write_escaped(info.parent_name);
    write("_t<");
    write_escaped(info.name);
    write("_t<DERIVED_T, DATA_T, SERIALIZER_T>, DATA_T, SERIALIZER_T>\n");
  }
  write("{\n");
  if (has_parent) {
    write("  using _parent_t = ");
    write_escaped(info.parent_name);
    write("_t<");
    write_escaped(info.name);
    write("_t, DATA_T, SERIALIZER_T>;\n  _parent_t& parent;\n");
  }
  write("  DERIVED_T& child;\n  using _data_t = DATA_T;\n  const _data_t& data;\n"
        "  using _serializer_t = SERIALIZER_T;\n  _serializer_t& _serialize;\n\n  ");
  write_escaped(info.name);
  write("_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):\n");
  if (has_parent) {
    write("    _parent_t{*this, data_, serialize},\n    parent(*this),\n");
  }
  write("    child(derived),\n    data(data_),\n    _serialize(serialize)\n  {}\n");
  write_line_directive(n + 1);
  write("\n");
}

void header_writer::write_member(std::uint64_t n, const std::string& enclosing_class, member_info info) {
  const std::string alias = make_alias_name(info.class_name);
  // A class body may declare an alias only once.
  const auto [declared, first_time] = declared_aliases.insert(std::move(info.class_name));
  const std::string& class_name = *declared;
  if (first_time) {
    write("using ");
    write_escaped(alias);
    write(" = ");
    write_escaped(class_name);
    write("_t<");
    write_escaped(enclosing_class);
    write("_t, _data_t, _serializer_t>;");
  }
  write_escaped(alias);
  write(" ");
  write_escaped(info.name);
  write(" = ");
  write_escaped(alias);
  write("{*this, data, _serialize};\n");
  write_line_directive(n + 1);
  write("\n");
}

void header_writer::write_class_end(std::uint64_t n, const std::string& name) {
  write_line_directive(n);
  write("\n};\n\nstruct ");
  write_escaped(name);
  write("_generator\n{\n  ");
  write_line_directive(n);
  write("\n  template<typename DATA_T, typename SERIALIZER_T>\n"
        "  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const\n    -> ");
  write_escaped(name);
  write("_t<tamro::terminal_t, DATA_T, SERIALIZER_T>\n  {\n"
        "    return {tamro::terminal, data, serialize};\n  }\n};\nconstexpr auto ");
  write_escaped(name);
  write(" = ");
  write_escaped(name);
  write("_generator{};\n\n");
  write_line_directive(n + 1);
  write("\n");
}

} // namespace tamro
