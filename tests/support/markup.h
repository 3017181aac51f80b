// HTML and SVG taken apart as data for the tests of kvz-report's pages: the elements of a
// name (and class), with their attributes and the text they hold.
//
//   const std::vector<MarkupElement> points = elementsOf(page, "circle", "point");
//   EXPECT_EQ(points[0].number("cx"), 120.5);
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvztest {

struct MarkupElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // as written (references not resolved)
  std::string text;  // what stands up to the element's end tag (or the next tag), as written

  bool has(const std::string& attribute) const { return attributes.count(attribute) > 0; }
  // The attribute as a number; a missing or malformed one fails the test.
  double number(const std::string& attribute) const;
};

// Every element named `name` in document order, only those whose class attribute holds
// `cssClass` when that is not empty.
std::vector<MarkupElement> elementsOf(std::string_view markup, std::string_view name,
                                      std::string_view cssClass = "");

// The part of the markup from the first `<svg` whose class is `cssClass` to its `</svg>`.
std::string svgOf(std::string_view markup, std::string_view cssClass);

// The markup's text without tags, with the character references of kvz-report resolved.
std::string textOf(std::string_view markup);

}  // namespace kvztest
