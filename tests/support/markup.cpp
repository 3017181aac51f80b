/*
 * Picks elements, drawings and plain text out of markup with regular expressions and string
 * searches, without building a tree. It relies on markup written in a regular way, with attribute
 * values in double quotes. Problems in number() and svgOf() are reported as non-fatal test
 * failures, so the caller still gets a value and goes on.
 */
#include "support/markup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace kvztest {

double MarkupElement::number(const std::string& attribute) const {
  const auto found = attributes.find(attribute);
  if (found == attributes.end()) {
    ADD_FAILURE() << "<" << name << "> has no attribute " << attribute;
    return 0;
  }
  char* end = nullptr;
  const double value = std::strtod(found->second.c_str(), &end);
  // strtod stops at the first character it cannot use: "12px" leaves `end` at the p and fails. The
  // empty text needs its own test, since there `end` already stands on the closing zero.
  EXPECT_TRUE(end != nullptr && *end == '\0' && !found->second.empty())
      << attribute << "=\"" << found->second << "\" is no number";
  return value;
}

std::vector<MarkupElement> elementsOf(std::string_view markup, std::string_view name,
                                      std::string_view cssClass) {
  std::vector<MarkupElement> elements;
  const std::string text(markup);
  std::string pattern(1, '<');
  // Group 1 takes the attributes in one piece, group 2 the slash of a self-closed element. The
  // name must be followed by a space, a slash or the bracket, so "a" does not match an abbr
  // element. It enters the pattern unescaped.
  pattern.append(name).append("((?:\\s+[a-zA-Z_:][-a-zA-Z0-9_:.]*=\"[^\"]*\")*)\\s*(/?)>");
  const std::regex tag(pattern);
  const std::regex attribute("([a-zA-Z_:][-a-zA-Z0-9_:.]*)=\"([^\"]*)\"");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), tag);
       match != std::sregex_iterator(); ++match) {
    MarkupElement element;
    element.name = std::string(name);
    // A named copy, because the iterators below refer to the string while they run.
    const std::string attributes = (*match)[1].str();
    for (auto pair = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         pair != std::sregex_iterator(); ++pair) {
      element.attributes[(*pair)[1].str()] = (*pair)[2].str();
    }
    if ((*match)[2].str().empty()) {
      // The text ends at the next tag of whatever kind: a paragraph holding "ab", then a bold "c",
      // gives "ab".
      const std::size_t start = static_cast<std::size_t>(match->position() + match->length());
      const std::size_t end = text.find('<', start);
      element.text = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    if (!cssClass.empty()) {
      // The class attribute is a list of words, so "point" is found in "point big" but not in
      // "points". An element without the attribute yields no words and is dropped.
      std::istringstream classes(element.attributes["class"]);
      bool holds = false;
      for (std::string word; classes >> word;) holds = holds || word == cssClass;
      if (!holds) continue;
    }
    elements.push_back(std::move(element));
  }
  return elements;
}

std::string svgOf(std::string_view markup, std::string_view cssClass) {
  // The class has to be the first attribute and the whole of its value, unlike in elementsOf().
  const std::size_t start = markup.find("<svg class=\"" + std::string(cssClass) + "\"");
  if (start == std::string_view::npos) {
    ADD_FAILURE() << "no <svg class=\"" << cssClass << "\">";
    return {};
  }
  const std::size_t end = markup.find("</svg>", start);
  EXPECT_NE(end, std::string_view::npos) << "an <svg> without its end";
  // The 6 is the length of the end tag, which belongs to the result.
  return std::string(markup.substr(start, end == std::string_view::npos ? end : end - start + 6));
}

std::string textOf(std::string_view markup) {
  std::string text;
  bool inTag = false;
  for (const char c : markup) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    // Tested after the append, so that the closing bracket is dropped with its tag.
    if (c == '>') inTag = false;
  }
  std::string resolved;
  static const std::pair<std::string_view, char> references[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  // References are resolved after the tags are gone, so a resolved bracket is not taken for a tag.
  // One pass moves on behind each replacement: "&amp;lt;" becomes "&lt;" and no further.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [reference, character] : references) {
      if (text.compare(i, reference.size(), reference) == 0) {
        resolved += character;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) resolved += text[i++];
  }
  return resolved;
}

}  // namespace kvztest
