// What every page shares: the document's head with its inline styles (screen, and print on
// A4 portrait) and its end. Nothing is loaded from outside the page.
#pragma once

#include <string>
#include <string_view>

#include "report_words.h"

// The page up to and including <body>; `title` is escaped here.
std::string pageStart(const ReportWords& words, std::string_view title,
                      std::string_view extraStyle);

// The page's end, after `script` (a script of the page's own, or "").
std::string pageEnd(std::string_view script);
