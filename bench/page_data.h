// The data of the page that the rendering benchmark renders: a title and a list of items.
#pragma once

#include <string>
#include <vector>

namespace bench_page {

// One entry of the page's list: an escaped name, raw markup and a number.
struct item {
  std::string name;
  std::string html;
  int count;
};

// What the page shows.
struct page_data {
  std::string title;
  std::vector<item> items;
};

// A page of the given number of items whose names hold every character that HTML escaping changes.
inline page_data make_page_data(int item_count) {
  page_data data{"Shop <Tom & Jerry's> \"best\" offers", {}};
  data.items.reserve(static_cast<std::size_t>(item_count));
  for (int i = 0; i < item_count; ++i) {
    const std::string number = std::to_string(i);
    data.items.push_back({"Item " + number + " <new> & 'cheap'", "<b>bold " + number + "</b>", i * 7});
  }
  return data;
}

} // namespace bench_page
