#include "browser_print.h"
#include "platform/messages.h"

#include <qpdf/JSON.hh>

#include <array>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// A browser that has not answered a step of a page's printing by then is stopped.
constexpr int stepTimeoutSeconds = 120;
// A browser asked to close is given that long before it is ended.
constexpr int closeGraceMilliseconds = 5000;
// The bytes of a printed PDF taken over the pipe at a time.
constexpr int pdfChunkBytes = 1 << 20;
// A page of this many table rows or more that the browser fails on was likely too large for it.
constexpr std::size_t largePageRows = 1000;
// The lines of the browser's own messages that a fault quotes.
constexpr std::size_t messageLinesQuoted = 3;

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

// A text as a JSON string, quoted and escaped.
std::string jsonText(const std::string& text) {
  return JSON::makeString(text).unparse();
}

JSON memberOf(const JSON& object, std::string_view key) {
  JSON found = JSON::makeNull();
  object.forEachDictItem([&](const std::string& name, JSON value) {
    if (name == key) found = value;
  });
  return found;
}

std::string textOf(const JSON& object, std::string_view key) {
  std::string text;
  if (!memberOf(object, key).getString(text)) {
    std::string number;
    if (memberOf(object, key).getNumber(number)) return number;
  }
  return text;
}

// Decodes base64 (the PDF's bytes as the browser sends them); false on a byte outside it.
bool decodeBase64(std::string_view text, std::string& bytes) {
  static const std::array<int, 256> values = [] {
    std::array<int, 256> table{};
    table.fill(-1);
    const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
  }();
  unsigned int gathered = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = values[static_cast<unsigned char>(c)];
    if (value < 0) return false;
    gathered = (gathered << 6) | static_cast<unsigned int>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((gathered >> bits) & 0xff);
    }
  }
  return true;
}

// What a wait for the browser gave: a reply (or an error it sent), or a fault of the browser.
struct Reply {
  JSON result = JSON::makeNull();
  std::string error;    // the browser's error message for the command
  bool failed = false;  // the browser ended, crashed the page or did not answer: see fault
};

// Why the browser failed, once it has been ended: its exit status, its last messages that say
// something, that no PDF was written, and for a large page the likely cause.
std::string failureOf(BrowserPrinting& printing, const std::string& what, std::size_t rows) {
  const ChildProgramEnd end = endPipedProgram(printing.program, closeGraceMilliseconds);
  std::string fault = what;
  if (end.exitStatus >= 0) {
    fault += " " + filled(translated("(exit status {1})"), {std::to_string(end.exitStatus)});
  }
  fault += "; " + std::string(translated("no PDF was written"));
  if (const std::string said = browserMessagesOf(end.output, messageLinesQuoted); !said.empty()) {
    fault += "; " + filled(translated("its last messages: {1}"), {said});
  }
  if (rows >= largePageRows) {
    fault += "; " + filled(translated("the page holds {1} table rows, likely more than the "
                                      "browser can lay out in its memory"),
                           {std::to_string(rows)});
  } else if (rows > 0) {
    fault += "; " + filled(translatedCount("the page holds {1} table row",
                                           "the page holds {1} table rows", rows),
                           {std::to_string(rows)});
  }
  printing.fault = fault;
  return fault;
}

// Sends a command (to the page of `session`, or to the browser with "") and waits for its
// reply; `loadedSession` is set when that page's load event comes meanwhile.
Reply command(BrowserPrinting& printing, const std::string& method, const std::string& parameters,
              const std::string& session, std::string* loadedSession, std::size_t rows);

// Waits for the reply to command `id`, taking the events that come before it.
Reply replyTo(BrowserPrinting& printing, long long id, const std::string& session,
              std::string* loadedSession, std::size_t rows, bool loadOnly) {
  Reply reply;
  const auto fail = [&](const std::string& what) {
    reply.failed = true;
    failureOf(printing, what, rows);
    return reply;
  };
  for (;;) {
    const std::size_t end = printing.received.find('\0');
    if (end == std::string::npos) {
      const ProgramRead read =
          readFromProgram(printing.program, printing.received, stepTimeoutSeconds * 1000);
      if (read == ProgramRead::timedOut) {
        return fail(filled(translated("{1} printed nothing in {2} s"),
                           {printing.browser, std::to_string(stepTimeoutSeconds)}));
      }
      if (read == ProgramRead::closed) {
        return fail(filled(translated("{1} ended before it printed the page"), {printing.browser}));
      }
      continue;
    }
    JSON message;
    try {
      message = JSON::parse(printing.received.substr(0, end));
    } catch (const std::exception&) {
      return fail(
          filled(translated("{1} sent what is not a DevTools message"), {printing.browser}));
    }
    printing.received.erase(0, end + 1);
    const std::string method = textOf(message, "method");
    if (method.empty()) {
      if (textOf(message, "id") != std::to_string(id)) continue;
      const JSON error = memberOf(message, "error");
      if (error.isDictionary()) reply.error = textOf(error, "message");
      reply.result = memberOf(message, "result");
      return reply;
    }
    if (method == "Inspector.targetCrashed" || method == "Target.targetCrashed") {
      return fail(filled(translated("{1}'s renderer of the page crashed"), {printing.browser}));
    }
    if (method == "Page.loadEventFired" && loadedSession != nullptr &&
        textOf(message, "sessionId") == session) {
      *loadedSession = session;
      if (loadOnly) return reply;
    }
  }
}

Reply command(BrowserPrinting& printing, const std::string& method, const std::string& parameters,
              const std::string& session, std::string* loadedSession, std::size_t rows) {
  const long long id = ++printing.lastCommand;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + jsonText(method) +
                        ",\"params\":" + parameters;
  if (!session.empty()) message += ",\"sessionId\":" + jsonText(session);
  message += "}";
  message += '\0';
  if (!sendToProgram(printing.program, message)) {
    Reply reply;
    reply.failed = true;
    failureOf(printing,
              filled(translated("{1} ended before it printed the page"), {printing.browser}), rows);
    return reply;
  }
  return replyTo(printing, id, session, loadedSession, rows, false);
}

// Whether a line of the browser's messages is chatter that says nothing of why it failed.
bool isNoise(std::string_view line) {
  static constexpr std::string_view noise[] = {"crashpad",
                                               "dbus",
                                               "bus.cc",
                                               "gpu",
                                               "GPU",
                                               "viz_",
                                               "gl_",
                                               "egl",
                                               "EGL",
                                               "vaapi",
                                               "Fontconfig",
                                               "sandbox",
                                               "DevTools listening",
                                               "cpufreq",
                                               "unexpected operator",
                                               "policy_",
                                               "ui/gfx",
                                               "components/",
                                               "Vulkan",
                                               "vulkan",
                                               "libva",
                                               "ALSA"};
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return true;
  for (const std::string_view word : noise) {
    if (line.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string browserMessagesOf(const std::string& output, std::size_t count) {
  std::vector<std::string_view> kept;
  std::string_view text(output);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!isNoise(line)) kept.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::string joined;
  for (std::size_t i = kept.size() > count ? kept.size() - count : 0; i < kept.size(); ++i) {
    if (!joined.empty()) joined += " | ";
    joined += kept[i];
  }
  return joined;
}

std::string findBrowser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::string path = programInPath(name); !path.empty()) return path;
  }
  return {};
}

std::string startBrowser(const std::string& browser, BrowserPrinting& printing) {
  printing.browser = browser;
  printing.profile = freshProfileFolder();
  if (printing.profile.empty())
    return translated("no temporary folder for the browser's profile can be made");
  std::vector<std::string> arguments = {
      browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-extensions",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      // A container's small /dev/shm would make it crash.
      "--disable-dev-shm-usage",
      // The page is whole in itself: nothing is fetched.
      "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
      "--user-data-dir=" + printing.profile.string(), "--remote-debugging-pipe", "about:blank"};
  // Chromium's sandbox refuses to run as root.
  if (processIsRoot()) arguments.insert(arguments.begin() + 1, "--no-sandbox");
  if (!startPipedProgram(arguments, printing.program)) {
    std::error_code error;
    std::filesystem::remove_all(printing.profile, error);
    printing.fault = filled(translated("{1} cannot be started"), {browser});
    return printing.fault;
  }
  return {};
}

std::string printPage(BrowserPrinting& printing, const std::string& page, const std::string& pdf,
                      std::size_t rows) {
  if (!printing.fault.empty()) return printing.fault;
  const auto refused = [&](const std::string& error) {
    return failureOf(
        printing,
        filled(translated("{1} could not print the page: {2}"), {printing.browser, error}), rows);
  };
  if (printing.session.empty()) {
    Reply made =
        command(printing, "Target.createTarget", "{\"url\":\"about:blank\"}", "", nullptr, rows);
    if (made.failed) return printing.fault;
    const std::string target = textOf(made.result, "targetId");
    if (!made.error.empty() || target.empty()) return refused(made.error);
    Reply attached =
        command(printing, "Target.attachToTarget",
                "{\"targetId\":" + jsonText(target) + ",\"flatten\":true}", "", nullptr, rows);
    if (attached.failed) return printing.fault;
    if (!attached.error.empty() || textOf(attached.result, "sessionId").empty()) {
      return refused(attached.error);
    }
    // Page events for the load, Inspector events for a renderer that crashes.
    for (const char* domain : {"Page.enable", "Inspector.enable"}) {
      if (command(printing, domain, "{}", textOf(attached.result, "sessionId"), nullptr, rows)
              .failed) {
        return printing.fault;
      }
    }
    printing.session = textOf(attached.result, "sessionId");
  }
  const std::string& session = printing.session;
  std::string loaded;
  Reply navigated = command(printing, "Page.navigate",
                            "{\"url\":" + jsonText(fileUrlOf(page)) + "}", session, &loaded, rows);
  if (navigated.failed) return printing.fault;
  if (const std::string error = textOf(navigated.result, "errorText");
      !navigated.error.empty() || !error.empty()) {
    return refused(page + ": " + navigated.error + error);
  }
  if (loaded != session) {
    if (replyTo(printing, 0, session, &loaded, rows, true).failed) return printing.fault;
  }
  Reply printed = command(printing, "Page.printToPDF",
                          "{\"printBackground\":true,\"preferCSSPageSize\":true,"
                          "\"displayHeaderFooter\":false,\"transferMode\":\"ReturnAsStream\"}",
                          session, nullptr, rows);
  if (printed.failed) return printing.fault;
  const std::string stream = textOf(printed.result, "stream");
  if (!printed.error.empty() || stream.empty()) return refused(printed.error);

  std::ofstream out(pdf, std::ios::binary | std::ios::trunc);
  for (bool ended = false; !ended;) {
    Reply piece = command(
        printing, "IO.read",
        "{\"handle\":" + jsonText(stream) + ",\"size\":" + std::to_string(pdfChunkBytes) + "}",
        session, nullptr, rows);
    if (piece.failed) return printing.fault;
    if (!piece.error.empty()) return refused(piece.error);
    std::string data = textOf(piece.result, "data");
    bool encoded = false;
    memberOf(piece.result, "base64Encoded").getBool(encoded);
    if (encoded) {
      std::string bytes;
      if (!decodeBase64(data, bytes)) return refused("base64");
      data.swap(bytes);
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    memberOf(piece.result, "eof").getBool(ended);
  }
  out.close();
  if (!out) return pdf + ": " + translated("cannot be written");
  command(printing, "IO.close", "{\"handle\":" + jsonText(stream) + "}", session, nullptr, rows);
  return printing.fault;
}

void endBrowser(BrowserPrinting& printing) {
  if (printing.program.process >= 0 && printing.fault.empty()) {
    sendToProgram(printing.program, std::string("{\"id\":0,\"method\":\"Browser.close\"}") + '\0');
  }
  endPipedProgram(printing.program, closeGraceMilliseconds);
  std::error_code error;
  if (!printing.profile.empty()) std::filesystem::remove_all(printing.profile, error);
}
