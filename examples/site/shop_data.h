// The data that the shop's templates render: one type for the page and every part of it.
#pragma once

#include <string>
#include <vector>

namespace site {

// One product of the table.
struct product {
  std::string name;
  int price_cents;
  bool in_stock;
  std::vector<std::string> tags;
};

// Everything the home page shows.
struct shop_data {
  std::string title;
  std::string footer;
  // Trusted markup, written unescaped.
  std::string notice_html;
  int discount_percent;
  int cart_items;
  std::vector<product> products;
};

} // namespace site
