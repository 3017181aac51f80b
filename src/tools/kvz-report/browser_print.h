// Pages printed to PDF by one headless Chromium for the whole call, started as a child program
// with the network shut off and driven over its DevTools pipe: each page opened in a tab of its
// own, printed with the page's own print styles deciding the paper and no header or footer,
// and the tab closed again, so that the browser's memory is that of one page at a time.
//
//   BrowserPrinting printing;
//   if (std::string fault = startBrowser(findBrowser(), printing); !fault.empty()) ...
//   fault = printPage(printing, "/abs/page.html", "/abs/private/page.pdf", 0);
//   endBrowser(printing);
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tools/common/child_program.h"

// The Debian package that brings the browser, for the message when it is missing.
inline constexpr const char* browserPackage = "chromium";

// The browser's path; "" when it is not installed.
std::string findBrowser();

// One browser's start and what it has said.
struct BrowserPrinting {
  std::string browser;            // its path, for messages
  std::filesystem::path profile;  // its profile folder of its own, removed at the end
  PipedProgram program;
  std::string received;       // what has come over the pipe and is not yet taken apart
  long long lastCommand = 0;  // the number of the last command sent
  std::string session;        // the tab every page is printed in, once it is open
  std::string fault;          // the first fault: the browser is not asked again after one
};

// Starts the browser; "" on success, else the reason.
std::string startBrowser(const std::string& browser, BrowserPrinting& printing);

// Prints the HTML file `page` (an absolute path) into `pdf`; "" on success, else the reason:
// what the browser did (its exit status, its last messages that are not noise), whether a PDF
// was written, and for a page of `rows` table rows the likely cause.
std::string printPage(BrowserPrinting& printing, const std::string& page, const std::string& pdf,
                      std::size_t rows);

// Closes the browser and removes its profile.
void endBrowser(BrowserPrinting& printing);

// The lines of a browser's messages that say something: without its chatter about crash
// reports, the session bus, the GPU and the like, the last `count` of them joined by " | ".
std::string browserMessagesOf(const std::string& output, std::size_t count);
