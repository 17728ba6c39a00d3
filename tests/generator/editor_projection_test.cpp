// Tests of the editor's projection: the header with the data and serializer types of its
// classes bound, written by the same writer and covered by the same map.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generator/generator.h"
#include "tests/support/header_text.h"
#include "tests/support/memory_run.h"

namespace tamro {
namespace {

// The projection of a template, with its map filled.
std::string project(const std::string& text, const editor_projection& projection, source_map* map = nullptr) {
  std::ostringstream header;
  translate(test::run_options().without_line_directives(), template_input::of_text(text),
            header_output{header, true, map, &projection});
  return header.str();
}

const std::string pages = "$class layout\n% void head() {\n<title>${data.title}</title>\n% }\n$endclass\n"
                          "$class page : layout\n$member layout inner\n$member badge top\n"
                          "% void body() {\n${data.title}\n% }\n$endclass\n";

TEST(editor_projection, binds_the_types_of_each_class_with_a_data_type) {
  // A class of this template is named by its derived class alone; badge, from elsewhere,
  // with the types of the class it is in.
  editor_projection projection;
  projection.data_type = "site::post";
  projection.serializer_type = "site::out";
  const test::run_options options = test::run_options().without_line_directives();
  source_map map;
  const std::string projected = project(pages, projection, &map);
  EXPECT_EQ(projected, test::header_prologue(options) + R"(template<typename DERIVED_T>

struct layout_t
{
  DERIVED_T& child;
  using _data_t = site::post;
  const _data_t& data;
  using _serializer_t = site::out;
  _serializer_t& _serialize;

  layout_t(DERIVED_T& derived, const _data_t& data_, _serializer_t& serialize):
    child(derived),
    data(data_),
    _serialize(serialize)
  {}

 void head() {
  _serialize.text("<title>");_serialize.escape(data.title);_serialize.text("</title>\n");
 }

};

struct layout_generator
{
  
  auto operator()(const site::post& data, site::out& serialize) const
    -> layout_t<tamro::terminal_t>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto layout = layout_generator{};


template<typename DERIVED_T>

struct page_t

  : public layout_t<page_t<DERIVED_T>>
{
  using _parent_t = layout_t<page_t>;
  _parent_t& parent;
  DERIVED_T& child;
  using _data_t = site::post;
  const _data_t& data;
  using _serializer_t = site::out;
  _serializer_t& _serialize;

  page_t(DERIVED_T& derived, const _data_t& data_, _serializer_t& serialize):
    _parent_t{*this, data_, serialize},
    parent(*this),
    child(derived),
    data(data_),
    _serialize(serialize)
  {}

using layout_t_alias = layout_t<page_t>;layout_t_alias inner = layout_t_alias{*this, data, _serialize};

using badge_t_alias = badge_t<page_t, _data_t, _serializer_t>;badge_t_alias top = badge_t_alias{*this, data, _serialize};

 void body() {
  _serialize.escape(data.title);_serialize.text("\n");
 }

};

struct page_generator
{
  
  auto operator()(const site::post& data, site::out& serialize) const
    -> page_t<tamro::terminal_t>
  {
    return {tamro::terminal, data, serialize};
  }
};
constexpr auto page = page_generator{};




)");
  // The map covers the projection as it covers the header.
  std::istringstream lines(pages);
  std::vector<std::string> template_lines;
  for (std::string line; std::getline(lines, line);) {
    template_lines.push_back(line);
  }
  ASSERT_EQ(map.lines.size(), template_lines.size() + 1);
  ASSERT_FALSE(map.pieces.empty());
  for (const source_map::copied_piece& piece : map.pieces) {
    EXPECT_EQ(
        projected.substr(static_cast<std::size_t>(piece.header_offset), static_cast<std::size_t>(piece.size)),
        template_lines.at(static_cast<std::size_t>(piece.line) - 1)
            .substr(piece.column, static_cast<std::size_t>(piece.size)));
  }
}

TEST(editor_projection, writes_a_class_without_a_data_type_as_the_header_does) {
  editor_projection projection;
  projection.serializer_type = "out";
  projection.data_types = {{"page", "post"}};
  projection.bound_classes = {"badge"};
  const std::string text = "$class layout\n$endclass\n$class page : layout\n$member badge top\n$endclass\n";
  const std::string projected = project(text, projection);
  const std::string header = test::translate(text, test::run_options().without_line_directives());
  // The layout class is the header's, up to the page class.
  const std::size_t page_begin =
      header.find("template<typename DERIVED_T, typename DATA_T, typename SERIALIZER_T>\n\nstruct page_t");
  ASSERT_NE(page_begin, std::string::npos);
  EXPECT_EQ(projected.substr(0, page_begin), header.substr(0, page_begin));
  // Page is bound: its parent from the header takes page's types, the member class bound elsewhere does not.
  EXPECT_NE(projected.find("template<typename DERIVED_T>\n\nstruct page_t\n\n  : public "
                           "layout_t<page_t<DERIVED_T>, post, out>\n"
                           "{\n  using _parent_t = layout_t<page_t, post, out>;"),
            std::string::npos);
  EXPECT_NE(projected.find("using badge_t_alias = badge_t<page_t>;"), std::string::npos);
}

TEST(editor_projection, is_no_projection_without_a_serializer_type) {
  editor_projection projection;
  projection.data_type = "post";
  EXPECT_EQ(project(pages, projection),
            test::translate(pages, test::run_options().without_line_directives()));
}

} // namespace
} // namespace tamro
