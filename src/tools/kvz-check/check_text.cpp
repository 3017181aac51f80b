#include <cerrno>
#include <filesystem>
#include <system_error>

#include "check_steps.h"
#include "platform/codepage.h"
#include "tools/common/whole_file.h"

namespace {

void checkEndOfText(CheckContext& context, const CheckedFile& file) {
  const RawFile& raw = file.raw;
  // A Ctrl-Z as the very last byte is the old end-of-file mark and loses nothing.
  if (raw.textEnd + 1 >= raw.bytes.size()) return;
  const std::size_t lost = raw.bytes.size() - raw.textEnd - 1;
  addDiagnostic(context, file, raw.textEnd, Severity::error, "ctrl-z",
                filled(translatedCount("a Ctrl-Z byte ends the text here: the {1} bytes after it "
                                       "are never read",
                                       "a Ctrl-Z byte ends the text here: the {1} bytes after it "
                                       "are never read",
                                       lost),
                       {std::to_string(lost)}));
}

// Returns true when the text has line feeds but no CR at all.
bool checkLineEnds(CheckContext& context, const CheckedFile& file) {
  const RawFile& raw = file.raw;
  std::size_t firstBareLineFeed = std::string::npos;
  int bareLineFeeds = 0;
  bool anyCarriageReturn = false;
  for (std::size_t i = 0; i < raw.textEnd; ++i) {
    if (raw.bytes[i] == carriageReturn) anyCarriageReturn = true;
    if (raw.bytes[i] != lineFeed || (i > 0 && raw.bytes[i - 1] == carriageReturn)) continue;
    if (bareLineFeeds++ == 0) firstBareLineFeed = i;
  }
  if (bareLineFeeds == 0) return false;
  if (!anyCarriageReturn) {
    addDiagnostic(context, file, firstBareLineFeed, Severity::error, "lf-only",
                  translated("the lines end in LF without CR: the test reads the whole file as "
                             "one line; save it with CR LF line ends"));
    return true;
  }
  std::string message = translated(
      "this line ends in LF without CR: the test reads it and the next line as one line");
  if (bareLineFeeds > 1) {
    message +=
        " (" +
        filled(translatedCount("{1} such line ends in this file", "{1} such line ends in this file",
                               static_cast<unsigned long>(bareLineFeeds)),
               {std::to_string(bareLineFeeds)}) +
        ")";
  }
  addDiagnostic(context, file, firstBareLineFeed, Severity::error, "lf-without-cr",
                std::move(message));
  return false;
}

// A file whose every byte above 0x7F belongs to a well-formed UTF-8 sequence, one of them a
// character of the Kamenický code page, was almost surely saved in UTF-8.
void checkUtf8(CheckContext& context, const CheckedFile& file) {
  const RawFile& raw = file.raw;
  const std::string_view text = std::string_view(raw.bytes).substr(0, raw.textEnd);
  std::size_t first = std::string::npos;
  std::size_t firstLength = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Character step = decodeUtf8(text.substr(i));
    if (!step.valid) return;
    if (first == std::string::npos && unicodeToKamenicky(step.character) >= 0x80) {
      first = i;
      firstLength = static_cast<std::size_t>(step.length);
    }
    i += static_cast<std::size_t>(step.length);
  }
  if (first == std::string::npos) return;
  const std::string_view sequence = text.substr(first, firstLength);
  // kvz-recode takes CR LF line ends of a UTF-8 text only with --crlf.
  const bool crLf = text.find("\r\n") != std::string_view::npos;
  const std::string name = shellWord(file.displayName);
  addDiagnostic(
      context, file, first, Severity::error, "utf-8",
      filled(
          translated("the file is saved in UTF-8: the test shows {1} as {2}; convert it "
                     "to the Kamenický code page with: {3}"),
          {sequence, quotedText(sequence),
           "kvz-recode --to-kamenicky " + std::string(crLf ? "--crlf " : "") + name + " " + name}));
}

// What kvz makes of a control byte in a data file's text.
std::string controlByteEffect(unsigned char byte, FileKind kind) {
  if (kind != FileKind::display) return translated("the test reads it as part of the line");
  if (byte == 0x07) return translated("kvz sends it to the terminal, which rings its bell");
  if (byte == 0x08) return translated("kvz sends it to the terminal, which moves back one column");
  char glyph[4] = {};
  const int length = encodeUtf8(shownCharacter(byte), glyph);
  const std::string shown =
      byte == 0 ? translated("a blank") : std::string(glyph, static_cast<std::size_t>(length));
  return filled(
      translated("on a terminal kvz shows it as {1}, and redirected output carries the byte"),
      {shown});
}

// Control bytes other than TAB and the line ends (a Ctrl-Z is the end of the text).
void checkControlBytes(CheckContext& context, const CheckedFile& file, FileKind kind) {
  const RawFile& raw = file.raw;
  std::size_t first = std::string::npos;
  int count = 0;
  for (std::size_t i = 0; i < raw.textEnd; ++i) {
    const auto byte = static_cast<unsigned char>(raw.bytes[i]);
    const bool control =
        (byte < 0x20 && byte != '\t' && byte != carriageReturn && byte != lineFeed) || byte == 0x7F;
    if (!control) continue;
    if (count++ == 0) first = i;
  }
  if (count == 0) return;
  const auto byte = static_cast<unsigned char>(raw.bytes[first]);
  constexpr std::string_view digits = "0123456789ABCDEF";
  const char hex[] = {digits[byte >> 4], digits[byte & 0xF], '\0'};
  std::string message =
      filled(translated("a control byte 0x{1}: {2}"), {hex, controlByteEffect(byte, kind)});
  if (count > 1) {
    message +=
        " (" +
        filled(translatedCount("{1} control bytes in this file", "{1} control bytes in this file",
                               static_cast<unsigned long>(count)),
               {std::to_string(count)}) +
        ")";
  }
  addDiagnostic(context, file, first, Severity::warning, "control-byte", std::move(message));
}

}  // namespace

bool checkTextBytes(CheckContext& context, const CheckedFile& file, FileKind kind) {
  checkEndOfText(context, file);
  const bool lineFeedOnly = checkLineEnds(context, file);
  // File names in kvz.cfg are used byte for byte, so a UTF-8 name finds a UTF-8 name on disk.
  if (kind != FileKind::configuration) checkUtf8(context, file);
  checkControlBytes(context, file, kind);
  return lineFeedOnly;
}

bool checkedFileOpens(CheckContext& context, const CheckedFile& file, const CheckedFile* reportAt,
                      std::size_t reportLine) {
  const auto report = [&](std::string message) {
    if (reportAt != nullptr) {
      addLineDiagnostic(context, *reportAt, reportLine, 1, Severity::error, "missing-file",
                        std::move(message));
    } else {
      addFileDiagnostic(context, file.displayName, Severity::error, "missing-file",
                        std::move(message));
    }
  };
  // Opened without blocking and looked at before a byte is read: a FIFO, a device or a
  // folder is named for what it is, and nothing waits for a FIFO's writer.
  WholeFileFault fault;
  if (inputFileOpens(file.path.string(), noBound, fault)) return true;
  const std::string_view shownRole = translated(std::string_view(file.role));
  const std::string quoted = quotedText(file.name);
  if (fault.refusal != InputRefusal::none) {
    report(filled(translated("the {1} {2} is not a regular file"), {shownRole, quoted}));
  } else if (fault.error == ENOENT || fault.error == ENOTDIR) {
    report(filled(translated("there is no {1} {2}"), {shownRole, quoted}));
  } else {
    report(filled(translated("the {1} {2} cannot be opened for reading"), {shownRole, quoted}));
  }
  return false;
}

bool findCheckedFile(CheckContext& context, std::string_view name, CheckedFile& file,
                     const CheckedFile* reportAt, std::size_t reportLine, std::string_view role) {
  file.name = std::string(name);
  file.path = context.folder / file.name;
  file.displayName = context.prefix + file.name;
  file.role = std::string(role);
  return checkedFileOpens(context, file, reportAt, reportLine);
}

bool readCheckedFile(CheckContext& context, CheckedFile& file) {
  WholeFileFault fault;
  if (readWholeFile(file.path.string(), file.raw.bytes, fault, questionnaireFileBound)) {
    splitRawFile(file.raw);
    return true;
  }
  const std::string_view shownRole = translated(std::string_view(file.role));
  if (fault.refusal == InputRefusal::tooLarge) {
    // Refused by its size: a file of gigabytes is not read into memory to be checked.
    addFileDiagnostic(
        context, file.displayName, Severity::error, "too-large-file",
        filled(translated("the {1} {2} is too large to be one ({3}, more than {4}); "
                          "nothing in it is checked"),
               {shownRole, quotedText(file.name), sizeText(fault.size), sizeText(fault.bound)}));
    return false;
  }
  const std::string reason =
      fault.refusal != InputRefusal::none
          ? std::string(translated("it is not a regular file"))
          : std::system_category().message(fault.error != 0 ? fault.error : EIO);
  addFileDiagnostic(context, file.displayName, Severity::error, "unreadable-file",
                    filled(translated("the {1} {2} cannot be read: {3}; nothing in it is checked"),
                           {shownRole, quotedText(file.name), reason}));
  return false;
}
