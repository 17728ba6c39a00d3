// The data of the page that html_page_benchmark renders: a title and a list of links.
#pragma once

#include <string>
#include <vector>

namespace links_bench {

// One link: the URL it leads to and the name it shows.
struct link {
  std::string url;
  std::string name;
};

struct links_data {
  std::string title;
  std::vector<link> items;
};

// A page of the given number of links whose URLs hold a query and whose names hold every character
// that HTML escaping changes.
inline links_data make_links_data(int item_count) {
  links_data data{"Shop <Tom & Jerry's> \"best\" offers", {}};
  data.items.reserve(static_cast<std::size_t>(item_count));
  for (int i = 0; i < item_count; ++i) {
    const std::string number = std::to_string(i);
    data.items.push_back(
        {"https://shop.example/items/" + number + "?sort=new&page=2", "Item " + number + " <new> & 'cheap'"});
  }
  return data;
}

} // namespace links_bench
