% // Small pieces that pages are put together from.
% // tamro: html
% namespace widgets {
$class price_tag
% template <typename PRODUCT_T> void render(const PRODUCT_T& product) {
%   if (product.price_cents == 0) {
<span class="price">free</span>$|
%   } else {
<span class="price">$$${product.price_cents / 100}.${product.price_cents % 100 / 10}${product.price_cents % 10}</span>$|
%   }
% }
$endclass
% }
