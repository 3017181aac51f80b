/*
 * Builds the text that opens and closes an HTML page; the caller puts the body's content between
 * the two strings. The base style and the caller's extra style are written into one style element
 * in the head, so the page needs no stylesheet beside it. Neither function keeps state, and both
 * return a new string.
 */
#include "page_style.h"

#include "html_text.h"

namespace {

// One A4 page in portrait: the margins and type sizes keep a run's profile on it. Fonts are
// those of the system (no web font is fetched).
constexpr std::string_view baseStyle = R"css(
@page { size: A4 portrait; margin: 10mm 12mm; }
* { box-sizing: border-box; }
html { background: #fff; color: #000; }
body { margin: 0 auto; max-width: 184mm; font: 9.5pt/1.3 "DejaVu Sans", "Liberation Sans",
  Arial, Helvetica, sans-serif; }
@media screen { body { padding: 8mm 0; } }
h1 { font-size: 15pt; margin: 0 0 2.5mm; }
h2 { font-size: 10.5pt; margin: 3.5mm 0 1.5mm; padding-bottom: 0.6mm;
  border-bottom: 0.35mm solid #000; break-after: avoid; }
table { border-collapse: collapse; }
th, td { padding: 0.5mm 1.4mm; }
table.grid { width: 100%; }
table.grid th, table.grid td { border: 0.2mm solid #777; text-align: center; }
table.grid th { background: #eee; }
table.grid th.row { text-align: left; white-space: nowrap; }
table.facts th { text-align: left; font-weight: normal; color: #333; padding-left: 0;
  white-space: nowrap; vertical-align: top; }
table.facts td { font-weight: bold; vertical-align: top; overflow-wrap: anywhere; }
.columns { display: flex; gap: 6mm; }
.columns > * { flex: 1 1 0; min-width: 0; }
svg { display: block; }
.legend { font-size: 8.5pt; color: #333; margin: 1mm 0 0; }
.swatch { display: inline-block; width: 8mm; height: 3mm; background: #d9d9d9;
  border: 0.2mm solid #999; vertical-align: middle; }
ul.quality { margin: 0; padding-left: 5mm; }
ul.quality li.notable { font-weight: bold; }
footer { margin-top: 3mm; font-size: 8pt; color: #444; }
@media print { body { max-width: none; } h2, table, svg { break-inside: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; } }
)css";

}  // namespace

// Only the title is escaped. The language and the extra style go in as they are, so neither may
// hold text that would end its attribute or the style element.
std::string pageStart(const ReportWords& words, std::string_view title,
                      std::string_view extraStyle) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"" + words.language +
                     "\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<title>" +
                     escapedHtml(title) + "</title>\n<style>";
  page += baseStyle;
  // After the base style, so that of two rules with equal specificity the page's own wins.
  page += extraStyle;
  page += "</style>\n</head>\n<body>\n";
  return page;
}

std::string pageEnd(std::string_view script) {
  std::string end;
  // An empty script leaves no script element. A script is not escaped, because HTML decodes no
  // entities inside it, so its text must not contain its own closing tag.
  if (!script.empty()) {
    end += "<script>";
    end += script;
    end += "</script>\n";
  }
  end += "</body>\n</html>\n";
  return end;
}
