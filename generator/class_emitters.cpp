// The class emitters: the class template of a class directive, the member
// declarations, and the generator struct and object at the class end.
#include "generator/header_writer.h"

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

void header_writer::write_arguments(std::string_view name, std::string_view derived,
                                    std::string_view derived_arguments) {
  write("<");
  write_escaped(derived);
  write("_t");
  write(derived_arguments);
  if (bound_data_type.empty()) {
    write(", DATA_T, SERIALIZER_T>");
  } else if (bound_classes.count(std::string(name)) == 0) {
    write(", ");
    write(bound_data_type);
    write(", ");
    write(projection->serializer_type);
    write(">");
  } else {
    write(">");
  }
}

void header_writer::write_class_begin(std::uint64_t n, const class_info& info) {
  declared_aliases.clear();
  kept_class_names.clear();
  bound_data_type.clear();
  if (projection && !projection->serializer_type.empty()) {
    const auto named = projection->data_types.find(info.name);
    bound_data_type = named != projection->data_types.end() ? named->second : projection->data_type;
  }
  const bool bound = !bound_data_type.empty();
  const bool has_parent = !info.parent_name.empty();
  // The class head spans several header lines; a directive before its name and one
  // before its base clause report a clash of the name or an unknown parent at the
  // class directive's line.
  write(bound ? "template<typename DERIVED_T>\n"
              : "template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>\n");
  write_line_directive(n);
  write("\nstruct ");
  write_escaped(info.name);
  write("_t\n");
  if (has_parent) {
    write_line_directive(n);
    write("\n  : public ");
    write_escaped(info.parent_name);
    write("_t");
    write_arguments(info.parent_name, info.name, bound ? "<DERIVED_T>" : "<DERIVED_T, DATA_T, SERIALIZER_T>");
    write("\n");
  }
  write("{\n");
  if (has_parent) {
    write("  using _parent_t = ");
    write_escaped(info.parent_name);
    write("_t");
    write_arguments(info.parent_name, info.name, {});
    write(";\n  _parent_t& parent;\n");
  }
  if (bound) {
    write("  DERIVED_T& child;\n  using _data_t = ");
    write(bound_data_type);
    write(";\n  const _data_t& data;\n  using _serializer_t = ");
    write(projection->serializer_type);
    write(";\n  _serializer_t& _serialize;\n\n  ");
    write_escaped(info.name);
    write("_t(DERIVED_T& derived, const _data_t& data_, _serializer_t& serialize):\n");
    bound_classes.insert(info.name);
  } else {
    write("  DERIVED_T& child;\n  using _data_t = DATA_T;\n  const _data_t& data;\n"
          "  using _serializer_t = SERIALIZER_T;\n  _serializer_t& _serialize;\n\n  ");
    write_escaped(info.name);
    write("_t(DERIVED_T& derived, const DATA_T& data_, SERIALIZER_T& serialize):\n");
  }
  if (has_parent) {
    write("    _parent_t{*this, data_, serialize},\n    parent(*this),\n");
  }
  write("    child(derived),\n    data(data_),\n    _serialize(serialize)\n  {}\n");
  write_line_directive(n + 1);
  write("\n");
}

void header_writer::write_member(std::uint64_t n, member_directive&& directive) {
  const std::size_t class_name_column = directive.class_name_column;
  const std::string alias = make_alias_name(directive.class_name);
  // A class body may declare an alias only once. The record views a template in memory; otherwise it
  // keeps the name's bytes, a long name's own taken bytes as they are.
  std::string_view class_name = directive.class_name;
  if (!directive.lasting && declared_aliases.count(class_name) == 0) {
    kept_class_names.push_back(directive.taken.empty() ? std::string(class_name)
                                                       : std::move(directive.taken));
    class_name = kept_class_names.back();
  }
  const bool first_time = declared_aliases.insert(class_name).second;
  if (first_time) {
    write("using ");
    write_escaped(alias);
    write(" = ");
    if (map && is_written_as_is(class_name)) {
      note_copied(class_name, class_name_column);
    }
    write_escaped(class_name);
    write("_t<");
    write_escaped(current_class);
    // A class bound in the projection takes its derived class alone; any other the types of the one it is in.
    write(projection && bound_classes.count(std::string(class_name)) > 0 ? "_t>;"
                                                                         : "_t, _data_t, _serializer_t>;");
  }
  write_escaped(alias);
  write(" ");
  write_escaped(directive.name);
  write(" = ");
  write_escaped(alias);
  write("{*this, data, _serialize};\n");
  write_line_directive(n + 1);
  write("\n");
}

void header_writer::write_instantiations() {
  const auto listed = projection->instantiations.find(current_class_line);
  if (listed == projection->instantiations.end() || listed->second.empty()) {
    return;
  }
  write("#if __INCLUDE_LEVEL__ == 0\n");
  for (const std::string& type : listed->second) {
    write("template struct ");
    write(type);
    write(";\n");
  }
  write("#endif\n");
}

void header_writer::write_class_end(std::uint64_t n) {
  const std::string& name = current_class;
  write_line_directive(n);
  write("\n};\n\nstruct ");
  write_escaped(name);
  write("_generator\n{\n  ");
  write_line_directive(n);
  if (bound_data_type.empty()) {
    write("\n  template<typename DATA_T, typename SERIALIZER_T>\n"
          "  auto operator()(const DATA_T& data, SERIALIZER_T& serialize) const\n    -> ");
    write_escaped(name);
    write("_t<tamro::terminal_t, DATA_T, SERIALIZER_T>\n  {\n");
  } else {
    write("\n  auto operator()(const ");
    write(bound_data_type);
    write("& data, ");
    write(projection->serializer_type);
    write("& serialize) const\n    -> ");
    write_escaped(name);
    write("_t<tamro::terminal_t>\n  {\n");
  }
  write("    return {tamro::terminal, data, serialize};\n  }\n};\nconstexpr auto ");
  write_escaped(name);
  write(" = ");
  write_escaped(name);
  write("_generator{};\n\n");
  if (projection) {
    write_instantiations();
  }
  write_line_directive(n + 1);
  write("\n");
}

} // namespace tamro
