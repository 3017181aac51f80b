#include "browser_print.h"
#include "platform/messages.h"

#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/common/child_program.h"

namespace {

// A browser that has printed nothing by then is stopped.
constexpr int printTimeoutSeconds = 120;

// A profile folder of its own for each start, so that browsers running side by side, or one
// the user has open, never share one.
std::filesystem::path freshProfileFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kvz-report-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  return {};
}

// The last line the browser wrote, for a message.
std::string lastLineOf(const std::string& output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// A file URL of an absolute path, every byte but the plain ones percent-encoded.
std::string fileUrlOf(const std::string& path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("/-._~").find(c) != std::string_view::npos;
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += digits[byte >> 4];
      url += digits[byte & 0xf];
    }
  }
  return url;
}

}  // namespace

std::string findBrowser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::string path = programInPath(name); !path.empty()) return path;
  }
  return {};
}

std::string printToPdf(const std::string& browser, const std::string& page,
                       const std::string& pdf) {
  const std::filesystem::path profile = freshProfileFolder();
  if (profile.empty())
    return translated("no temporary folder for the browser's profile can be made");
  std::vector<std::string> arguments = {
      browser, "--headless", "--disable-gpu", "--no-pdf-header-footer", "--no-first-run",
      "--disable-extensions", "--disable-background-networking", "--disable-component-update",
      "--disable-sync",
      // A container's small /dev/shm would make it crash.
      "--disable-dev-shm-usage",
      // The page is whole in itself: nothing is fetched.
      "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
      "--user-data-dir=" + profile.string(), "--print-to-pdf=" + pdf};
  // Chromium's sandbox refuses to run as root.
  if (processIsRoot()) arguments.insert(arguments.begin() + 1, "--no-sandbox");
  arguments.push_back(fileUrlOf(page));

  std::error_code error;
  std::filesystem::remove(pdf, error);
  const ChildProgramEnd end = runChildProgram(arguments, printTimeoutSeconds);
  std::filesystem::remove_all(profile, error);
  if (!end.started) return filled(translated("{1} cannot be started"), {browser});
  if (end.timedOut) {
    return filled(translated("{1} printed nothing in {2} s"),
                  {browser, std::to_string(printTimeoutSeconds)});
  }
  if (end.exitStatus != 0 || !std::filesystem::is_regular_file(pdf, error)) {
    return filled(translated("{1} failed (status {2}): {3}"),
                  {browser, std::to_string(end.exitStatus), lastLineOf(end.output)});
  }
  return {};
}
