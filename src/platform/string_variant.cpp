#include "platform/string_variant.h"

#include <utility>

namespace welm {

GVariant* string_variant(std::string text) {
  auto* owned = new std::string(std::move(text));
  // A string value's serialised form is its bytes and a closing NUL: what c_str() points at.
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, FALSE,
                                 [](gpointer owner) { delete static_cast<std::string*>(owner); }, owned);
}

}  // namespace welm
