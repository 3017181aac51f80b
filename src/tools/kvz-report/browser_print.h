// Pages printed to PDF by a headless Chromium, started as a child program with the network
// shut off, the page's own print styles deciding the paper, and no header or footer.
#pragma once

#include <string>

// The Debian package that brings the browser, for the message when it is missing.
inline constexpr const char* browserPackage = "chromium";

// The browser's path; "" when it is not installed.
std::string findBrowser();

// Prints the HTML file `page` (an absolute path) into `pdf`; "" on success, else the reason.
std::string printToPdf(const std::string& browser, const std::string& page, const std::string& pdf);
