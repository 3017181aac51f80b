// Reading a whole file at once, for the tools that read many small files (a study's runs):
// one open, one read for a file of the size it had when opened, and the caller's buffer kept
// from file to file. Names are paths: relative ones to the process's working folder, which
// the tools never change.
//
// Every input is opened without blocking and looked at before a byte is read: a FIFO, a
// device, a socket or a folder is refused by what it is (nothing waits for a FIFO's writer,
// nothing reads /dev/zero without end), and a file larger than its format can hold is refused
// by its size instead of being read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// The largest files each format can be: a result file is one line of a few hundred bytes, a
// questionnaire file (kvz.cfg, items, instructions, norms) some kilobytes.
inline constexpr std::size_t resultFileBound = std::size_t{64} * 1024;
inline constexpr std::size_t questionnaireFileBound = std::size_t{16} * 1024 * 1024;
inline constexpr std::size_t noBound = std::numeric_limits<std::size_t>::max();

// What an input turned out to be when it is not a regular file of a size its reader takes.
enum class InputRefusal { none, folder, fifo, device, socket, other, tooLarge };

// Why a file could not be read whole.
struct WholeFileFault {
  int error = 0;                              // the system's error number (ENOENT, EISDIR, EIO ...)
  bool opened = false;                        // the file opened, and a read failed
  std::size_t readBefore = 0;                 // the bytes read before the failing read
  InputRefusal refusal = InputRefusal::none;  // opened, and refused before a byte was read
  std::uint64_t size = 0;                     // tooLarge: the file's size
  std::size_t bound = 0;                      // tooLarge: the most its reader takes
};

// Opens `name` for reading without blocking, makes sure that it is a regular file of at most
// `bound` bytes and clears O_NONBLOCK again: the descriptor, or -1 with `fault` telling why
// (a refusal closes what it opened).
int openInputFile(const std::string& name, std::size_t bound, WholeFileFault& fault);

// Whether `name` opens as openInputFile opens it, closed again at once; `fault` says why not.
bool inputFileOpens(const std::string& name, std::size_t bound, WholeFileFault& fault);

// The whole content of the file `name` into `content`, whose capacity is reused; false when
// the file cannot be opened or read, or is refused.
bool readWholeFile(const std::string& name, std::string& content,
                   std::size_t bound = questionnaireFileBound);

// The same, telling why it failed. On a failed read `content` holds the bytes read before
// it, so that the place where the reading stopped can be named. A file that grows beyond
// `bound` while it is read is refused as too large.
bool readWholeFile(const std::string& name, std::string& content, WholeFileFault& fault,
                   std::size_t bound = questionnaireFileBound);

// A file that its writer holds locked while it writes (a run's journal), read whole: nothing
// waits for a FIFO's writer, and `locked` tells whether another process holds its lock.
bool readWholeLockedFile(const std::string& name, std::string& content, bool& locked,
                         WholeFileFault& fault);

// The fault in words, after the file's name: "cannot be read: Input/output error", "is a
// folder, not a file", "is a FIFO, not a regular file".
std::string wholeFileFaultText(const WholeFileFault& fault);

// A norms file (kvz-export's --norms, kvz-build-norms' --from) read whole into `bytes`; false
// with `fault` saying why not, for after the file's name: "the norms file is a FIFO, not a
// regular file", "the norms file cannot be read: No such file or directory".
bool readNormsFile(const std::string& name, std::string& bytes, std::string& fault);

// A size in bytes for people: "64 KiB", "16 MiB", "1000 bytes".
std::string sizeText(std::uint64_t bytes);
