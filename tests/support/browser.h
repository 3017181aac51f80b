// The outside programs that the page tests of kvz-report use, each run as the real program:
// headless Chromium rendering a page to PDF, to PNG or to its DOM after its scripts ran, with
// the network shut off; pdfinfo and pdftotext (poppler-utils) reading a PDF back; and a PNG
// decoded (libpng) to look at its pixels.
//
//   if (!hasProgram("chromium")) GTEST_SKIP() << "needs chromium";
//   const ToolRun shot = renderPng(workspace.pathOf("page.html"), workspace.pathOf("page.png"));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace kvztest {

// Whether the program is in one of the folders of PATH.
bool hasProgram(const std::string& name);

// Skips the test where Chromium, pdfinfo or pdftotext is missing (a macro, as only the test's
// own body can skip it).
#define SKIP_WITHOUT_BROWSER_AND_PDF_TOOLS()                           \
  do {                                                                 \
    for (const char* program : {"chromium", "pdfinfo", "pdftotext"}) { \
      if (!kvztest::hasProgram(program))                               \
        GTEST_SKIP() << program << " is not installed (see .ci/run)";  \
    }                                                                  \
  } while (false)

// Headless Chromium on the page (an absolute path), with a profile of its own that is removed
// afterwards, no network and a window of A4's size at 96 dpi.
ToolRun renderPdf(const std::string& page, const std::string& pdf);
ToolRun renderPng(const std::string& page, const std::string& png);
// The DOM once the page's scripts have run, on standard output.
ToolRun dumpDom(const std::string& page);

// The page count that pdfinfo gives, and the text that pdftotext takes out (in reading order).
int pdfPageCount(const std::string& pdf);
std::string pdfText(const std::string& pdf);

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // four bytes per pixel, row by row
};
// The PNG decoded; an unreadable file fails the test and gives an empty picture.
Picture readPng(const std::string& png);

}  // namespace kvztest
