#include "platform/messages.h"

#include <libintl.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool isFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder of catalogues found from the executable's own folder: "locale" beside it (a
// program run from its build folder), else the installed tree's share/locale reached from its
// bin folder (an installed tree that was moved, such as a DESTDIR or an unpacked package).
std::string catalogueBesideExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return {};
  folder.resize(slash + 1);
  for (const char* relative : {"locale", KVZ_LOCALE_FROM_PROGRAMS}) {
    if (*relative != '\0' && isFolder(folder + relative)) return folder + relative;
  }
  return {};
}

}  // namespace

void startMessages() {
  // Messages only: LC_ALL, LC_CTYPE and LC_NUMERIC stay "C", so that no number written into
  // a file changes its point and no byte read changes its meaning.
  setlocale(LC_MESSAGES, "");
  const std::string beside = catalogueBesideExecutable();
  bindtextdomain(messageDomain, beside.empty() ? KVZ_LOCALE_DIR : beside.c_str());
  bind_textdomain_codeset(messageDomain, "UTF-8");
}

void keepMessagesEnglish() {
  setlocale(LC_MESSAGES, "C");
}

const char* translated(const char* english) {
  // The empty key is the catalogue's header.
  if (*english == '\0') return english;
  return dgettext(messageDomain, english);
}

std::string_view translated(std::string_view english) {
  if (english.empty()) return english;  // the empty key is the catalogue's header
  // gettext takes a NUL-terminated key.
  const std::string key(english);
  const char* text = dgettext(messageDomain, key.c_str());
  return text == key.c_str() ? english : std::string_view(text);
}

const char* translatedCount(const char* one, const char* many, unsigned long count) {
  return dngettext(messageDomain, one, many, count);
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
  // std::string's append takes a view and a character alike.
  struct Appender {
    std::string text;
    void append(std::string_view piece) { text.append(piece); }
    void append(char c) { text.push_back(c); }
  } out;
  out.text.reserve(pattern.size() + 16 * values.size());
  fillInto(out, pattern, values);
  return out.text;
}
