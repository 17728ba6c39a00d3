// The fortunes page: the rows read from the database, the row added at request time, sorted by
// message, and rendered through the templates templates/layout.tpl and templates/fortunes_page.tpl.
//
//   std::string page;
//   fortunes::render_fortunes_page(fortunes::page_rows(store.read_all()), page);
//   // page: <!DOCTYPE html><html><head><title>Fortunes</title></head><body><table>...</table></body></html>
#pragma once

#include <string>
#include <vector>

#include "fortune.h"

namespace fortunes {

// The message of the row that every page adds to those read, with the id 0.
inline constexpr const char* added_message = "Additional fortune added at request time.";

// The rows read with the added row, sorted by message in byte order.
std::vector<fortune> page_rows(std::vector<fortune> read);

// Replaces the text of page with the page for the rows, in their order; the messages are escaped.
void render_fortunes_page(const std::vector<fortune>& rows, std::string& page);

} // namespace fortunes
