#pragma once
// Pages of a given size that are one huge piece of one kind: a run of text,
// one attribute, one tag, a comment, a style element, colours and more. The
// memory tests and the site benchmark read them.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace welm::site::test {

struct PageShape {
  const char* name;
  std::function<std::string(size_t bytes)> page;
};

// `before`, a run of "a" to the size, `after`.
inline std::function<std::string(size_t)> around(std::string before, std::string after) {
  return [before = std::move(before), after = std::move(after)](size_t bytes) {
    std::string page = before;
    page.append(bytes - before.size() - after.size(), 'a');
    return page + after;
  };
}

// One tag of many small attributes, each with a name of its own.
inline std::string many_attributes_page(size_t bytes) {
  std::string page = "<img src='/a.jpg'";
  std::string name = "a";
  while (page.size() + name.size() + 6 < bytes) {
    page += " " + name + "='1'";
    for (size_t i = name.size(); i-- > 0;) {  // the next name: a, b, …, z, aa, ab, …
      if (name[i] != 'z') {
        ++name[i];
        break;
      }
      name[i] = 'a';
      if (i == 0) name.insert(name.begin(), 'a');
    }
  }
  return page + ">";
}

// Colours between `before` and `after`, written as densely as a page can,
// as many as fit: `distinct` different ones over and over, or with 0 every
// one different.
inline std::function<std::string(size_t)> colours(std::string before, std::string after, size_t distinct = 0) {
  return [before = std::move(before), after = std::move(after), distinct](size_t bytes) {
    std::string page = before;
    char color[16];
    for (size_t n = 0; page.size() + 8 + after.size() <= bytes; ++n) {
      // An odd step walks all 2^24 values before it repeats one.
      const size_t index = distinct == 0 ? n : n % distinct;
      std::snprintf(color, sizeof color, "#%06zx;", (0x123456 + index * 40503) & 0xffffff);
      page += color;
    }
    return page + after;
  };
}

// The text page first: the others are measured against it.
inline std::vector<PageShape> page_shapes() {
  return {
      {"text", around("<html><body><p>", "</p></body></html>")},
      {"img_src", around("<img src='", "'>")},
      {"img_src_query", around("<img src='/bild.jpg?", "'>")},
      {"img_data_src", around("<img data-src='", "'>")},
      {"img_logo", around("<img alt='Logo' src='", "'>")},
      {"img_alt", around("<img src='/a.jpg' alt='", "'>")},
      {"meta_name", around("<meta name='", "' content='x'>")},
      {"meta_description", around("<meta name='description' content='", "'>")},
      {"meta_og_image", around("<meta property='og:image' content='", "'>")},
      {"meta_theme_color", around("<meta name='theme-color' content='", "'>")},
      {"stylesheet_href", around("<link rel='stylesheet' href='", "'>")},
      {"google_fonts", around("<link rel='stylesheet' href='https://fonts.googleapis.com/css2?family=", "'>")},
      {"social_link", around("<a href='https://www.facebook.com/", "'>x</a>")},
      {"phone_link", around("<a href='tel:", "'>x</a>")},
      {"mail_link", around("<a href='mailto:", "'>x</a>")},
      {"nav_link", around("<nav><a href='/x'>", "</a></nav>")},
      {"unquoted_tag", around("<img src=", ">")},
      {"attribute_name", around("<img ", "='x'>")},
      {"many_attributes", many_attributes_page},
      {"comment", around("<!-- ", " -->")},
      {"style_element", around("<style>p{color:#c0392b}", "</style>")},
      {"script_element", around("<script>var a='", "';</script>")},
      {"font_family", around("<style>p{font-family:'", "'}</style>")},
      {"title", around("<title>", "</title>")},
      {"heading", around("<h1>", "</h1>")},
      {"colours", colours("<html><body><div>", "</div></body></html>")},
      {"colours_in_style", colours("<style>", "</style>")},
  };
}

}  // namespace welm::site::test
