// A file that holds bytes for a while during a tool's work (rows waiting for a writer that
// needs their count first): made in a given folder without a name (O_TMPFILE; where the file
// system has none, under a unique name removed at once), so that no link can be planted at it
// and nothing is left behind however the tool ends. Written in order, then read back in order,
// or in stretches from several threads at once.
//
//   SpoolFile spool(folder);  // spool.fault() says why it could not be made
//   spool.write(bytes);
//   spool.rewind();           // from the first byte again
//   while (std::size_t n = spool.read(buffer, sizeof buffer)) use(buffer, n);
//   spool.copyTo(out);        // or all of it onto a stream
//   spool.readAt(offset, buffer, size);  // or a stretch, after rewind
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

class SpoolFile {
 public:
  explicit SpoolFile(const std::filesystem::path& folder);
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // "" while every step has worked, else the first fault, naming the folder.
  const std::string& fault() const { return fault_; }

  void write(std::string_view bytes);
  // Writes what is buffered and goes back to the first byte for reading.
  void rewind();
  // Up to `size` bytes into `into`; 0 at the end or after a fault.
  std::size_t read(char* into, std::size_t size);
  // Every byte written so far, from the first, onto `out` (a piece at a time).
  void copyTo(std::ostream& out);
  // The bytes [from, to) written so far onto `out` (a piece at a time); where they cannot be
  // read, that is the spool's fault.
  void copyTo(std::ostream& out, std::uint64_t from, std::uint64_t to);
  // The `size` bytes from `offset` into `into`, after rewind; from any thread, as it changes
  // nothing: 0, or the error number of why not (EIO where the file ends before them).
  int readAt(std::uint64_t offset, char* into, std::size_t size) const;
  // The fault of the error number `error` (as readAt gives it), naming the folder.
  std::string faultOf(int error) const;

 private:
  void flush();
  void writeOut(std::string_view bytes);
  void fail();

  std::filesystem::path folder_;
  int descriptor_ = -1;
  std::string buffer_;  // bytes not yet written
  std::string fault_;
};
