#include "platform/page_function_arguments.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

namespace welm {

namespace {

// GLib's framing offsets are little-endian and as wide as the size of their
// container, offsets included, needs.
size_t offset_width(size_t body, size_t count) {
  for (const size_t width : {size_t{1}, size_t{2}, size_t{4}}) {
    if (body + width * count <= (uint64_t{1} << (8 * width)) - 1) return width;
  }
  return 8;
}

void append_offset(std::string& out, size_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Dictionary entries and variants start at a multiple of eight.
void pad_to_eight(std::string& out) { out.append((8 - out.size() % 8) % 8, '\0'); }

// ASCII without a zero byte is a string GLib may take without checking it.
bool plain_ascii(std::string_view text) {
  size_t at = 0;
  for (; text.size() - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const uint64_t has_zero = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
    if ((word & 0x8080808080808080ULL) != 0 || has_zero != 0) return false;
  }
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0 || byte >= 0x80) return false;
  }
  return true;
}

}  // namespace

GVariant* arguments_around(std::string_view key, std::string text, GVariantDict& others) {
  GVariant* rest = g_variant_ref_sink(g_variant_dict_end(&others));
  const bool trusted = plain_ascii(text);
  // The first entry: the key and its zero, then at the next multiple of eight
  // the variant: the string and its zero, a zero and the string's type, and
  // last the offset that ends the key.
  std::string head(key);
  head.push_back('\0');
  pad_to_eight(head);
  text.insert(0, head);
  text.append("\0\0s", 3);
  append_offset(text, key.size() + 1, offset_width(text.size(), 1));
  std::vector<size_t> ends{text.size()};
  const size_t count = g_variant_n_children(rest);
  for (size_t i = 0; i < count; ++i) {
    GVariant* entry = g_variant_get_child_value(rest, i);
    pad_to_eight(text);
    const size_t at = text.size();
    text.resize(at + g_variant_get_size(entry));
    g_variant_store(entry, text.data() + at);
    ends.push_back(text.size());
    g_variant_unref(entry);
  }
  g_variant_unref(rest);
  // The dictionary's own offsets: where each entry ends.
  const size_t width = offset_width(text.size(), ends.size());
  for (const size_t end : ends) append_offset(text, end, width);
  auto* owned = new std::string(std::move(text));
  return g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, owned->data(), owned->size(), trusted,
                                 [](gpointer done) { delete static_cast<std::string*>(done); }, owned);
}

GVariant* page_function_arguments(std::vector<PageArgument> arguments) {
  size_t largest = arguments.size();
  for (size_t i = 0; i < arguments.size(); ++i) {
    const auto* text = std::get_if<std::string>(&arguments[i]);
    const auto* chosen = largest < arguments.size() ? std::get_if<std::string>(&arguments[largest]) : nullptr;
    if (text && (!chosen || text->size() > chosen->size())) largest = i;
  }
  GVariantDict others;
  g_variant_dict_init(&others, nullptr);
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == largest) continue;
    const std::string key = "a" + std::to_string(i);
    if (const auto* number = std::get_if<double>(&arguments[i])) {
      g_variant_dict_insert(&others, key.c_str(), "d", *number);
    } else {
      g_variant_dict_insert(&others, key.c_str(), "s", std::get<std::string>(arguments[i]).c_str());
    }
  }
  if (largest == arguments.size()) return g_variant_dict_end(&others);
  return arguments_around("a" + std::to_string(largest), std::move(std::get<std::string>(arguments[largest])), others);
}

}  // namespace welm
