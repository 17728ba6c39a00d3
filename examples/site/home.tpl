% // The shop's home page: the layout with its own head, navigation and content.
% // tamro: html
% #include "layout.h"
% #include "widgets.h"

% namespace site {
$class product_table
$member widgets::price_tag price
% void render() {
<table>
% for (const auto& product : data.products) {
  <tr>
    <td>${product.name}</td>
    <td>$call{price.render(product)}</td>
    <td>$|
%   for (std::size_t i = 0; i < product.tags.size(); ++i) {
%     if (i > 0) {
, $|
%     }
        $|${product.tags[i]}$|
%   }
</td>
%   if (product.in_stock) {
    <td>in stock</td>
%   } else {
    <td class="sold-out">sold out</td>
%   }
  </tr>
% }
</table>
% }
$endclass

$class home : layout
$member product_table products
% void head() {
%   parent.head();
<link rel="stylesheet" href="/shop.css">
% }

% void navigation() {
%   parent.navigation();
 | <a href="/cart">Cart (${data.cart_items})</a>$|
% }

% void content() {
<h1>${data.title}</h1>
$raw{data.notice_html}
% if (data.discount_percent > 0) {
<p class="sale">Everything ${data.discount_percent}$% off this week.</p>
% }
$call{products.render()}$|
<h2>Orders by mail</h2>
<pre>
$% mail orders@shop.example &lt; order.txt
</pre>
% }
$endclass
% }
