/*
 * Runs Chromium and the PDF tools as child processes for page tests and decodes PNG files into
 * pixels. The three page functions differ only in the output arguments they hand to runBrowser,
 * which adds the shared options and a throwaway profile and returns the tool's outcome for the
 * caller to judge. The PDF and PNG readers instead report a failure to the running test themselves
 * and still return a value. Programs are looked up in PATH on each call, so callers check with
 * hasProgram first.
 */
#include "support/browser.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "support/exit_status.h"

namespace kvztest {
namespace {

constexpr auto browserTimeout = std::chrono::seconds(60);

// Takes the first folder of PATH that holds a regular file of this name, as a shell would by
// order. An empty string means not found, which hasProgram and browserPath rely on.
std::string programPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // With an error code, a folder that cannot be looked into counts as a miss instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

std::string browserPath() {
  std::string path = programPath("chromium");
  return path.empty() ? programPath("chromium-browser") : path;
}

// Chromium with the page and the arguments of one kind of output.
ToolRun runBrowser(const std::string& page, std::vector<std::string> output) {
  // A random name keeps browsers that run at the same time from sharing a profile folder.
  std::random_device random;
  const std::filesystem::path profile =
      std::filesystem::temp_directory_path() / ("kvz-test-browser-" + std::to_string(random()));
  // The proxy setting and the resolver rule, which fails every host name, together keep the page
  // off the network. The window is A4 in CSS pixels: 210 mm / 25.4 * 96 is about 794, and 297 mm
  // gives about 1123.
  std::vector<std::string> arguments = {"--headless",
                                        "--no-sandbox",
                                        "--disable-gpu",
                                        "--disable-dev-shm-usage",
                                        "--no-first-run",
                                        "--disable-extensions",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--proxy-server=127.0.0.1:9",
                                        "--host-resolver-rules=MAP * ~NOTFOUND",
                                        "--hide-scrollbars",
                                        "--window-size=794,1123",
                                        "--user-data-dir=" + profile.string()};
  arguments.insert(arguments.end(), output.begin(), output.end());
  arguments.push_back("file://" + page);
  ToolRun run = runTool(std::filesystem::path(page).parent_path().string(), browserPath(),
                        arguments, browserTimeout);
  // A profile that cannot be removed is ignored, so that cleaning up does not hide the browser's
  // own outcome.
  std::error_code error;
  std::filesystem::remove_all(profile, error);
  return run;
}

}  // namespace

bool hasProgram(const std::string& name) {
  return !programPath(name).empty();
}

ToolRun renderPdf(const std::string& page, const std::string& pdf) {
  return runBrowser(page, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf});
}

ToolRun renderPng(const std::string& page, const std::string& png) {
  return runBrowser(page, {"--screenshot=" + png});
}

ToolRun dumpDom(const std::string& page) {
  return runBrowser(page, {"--dump-dom"});
}

int pdfPageCount(const std::string& pdf) {
  const ToolRun info = runTool(".", programPath("pdfinfo"), {pdf});
  EXPECT_EQ(info.status, exitedWith(0)) << info.standardError;
  std::istringstream lines(info.standardOutput);
  for (std::string line; std::getline(lines, line);) {
    // The number follows the label after padding blanks, which stoi skips.
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  }
  ADD_FAILURE() << "pdfinfo gives no page count: " << info.standardOutput;
  return 0;
}

std::string pdfText(const std::string& pdf) {
  const ToolRun text = runTool(".", programPath("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
  EXPECT_EQ(text.status, exitedWith(0)) << text.standardError;
  return text.standardOutput;
}

Picture readPng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, png.c_str()) == 0) {
    ADD_FAILURE() << png << ": " << image.message;
    return picture;
  }
  // The format must be set before PNG_IMAGE_SIZE, which works from it: RGBA takes 4 bytes per
  // pixel, so a 10 by 5 picture needs 200.
  image.format = PNG_FORMAT_RGBA;
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << png << ": " << image.message;
    // Width and height are still 0 here, so dropping the pixels leaves a consistently empty
    // picture.
    picture.rgba.clear();
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

}  // namespace kvztest
