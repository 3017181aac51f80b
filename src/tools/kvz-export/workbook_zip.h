// The zip container of a workbook, written as its members are made: a member's text is handed
// over in pieces, each piece deflated on its own (on the processors this process may use) and
// written in order, so that the text is never held whole and the deflating keeps pace with the
// making. The pieces' deflate streams end on a byte boundary and only the last one is final, so
// that together they are one deflate stream; their checksums are combined into the member's.
// The container itself (headers, central directory, 64-bit extensions) is minizip's, which is
// handed each member's deflated bytes as they are.
//
//   WorkbookZip zip(file, file, false);         // zip.fault() says why not
//   zip.beginMember("xl/workbook.xml");
//   zip.add(std::move(text));                   // as often as needed
//   zip.addMade([rows](std::string& piece) { appendXml(piece, rows); });  // or made where it
//                                                 // is deflated
//   zip.endMember();
//   zip.finish();                               // the central directory
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WorkbookZip {
 public:
  // A new archive in `file` (opened for writing, as it is named), called `shownName` in a
  // fault; with `zip64` every member carries the 64-bit sizes, as members of 4 GiB and more
  // need (offsets beyond 4 GiB get them in any case).
  WorkbookZip(const std::string& file, const std::string& shownName, bool zip64);
  ~WorkbookZip();
  WorkbookZip(const WorkbookZip&) = delete;
  WorkbookZip& operator=(const WorkbookZip&) = delete;

  // "" while everything could be written, else why not, naming the file.
  const std::string& fault() const { return fault_; }

  void beginMember(const std::string& name);
  // The next piece of the member's text.
  void add(std::string text);
  // The next piece, made by `make` (into the empty string it is given) on the processor that
  // deflates it.
  void addMade(std::function<void(std::string&)> make);
  void endMember();
  // Writes the central directory and closes the file; the fault, if any.
  const std::string& finish();

 private:
  struct Workshop;  // what a worker keeps from piece to piece
  struct Piece {
    std::string deflated;
    std::uint32_t crc = 0;
    std::size_t length = 0;  // of the text
  };

  void deflateLater(std::function<void(std::string&)> make, bool final);
  void takeOldestPiece();
  // Notes a fault unless `status` is minizip's ZIP_OK; whether it was.
  bool succeeded(int status);
  void noteFault();

  std::string file_;
  bool zip64_;
  void* archive_;  // minizip's zipFile; null once closed, or if it could not be made
  bool memberOpen_ = false;
  std::string fault_;
  // The member being written: its checksum and length so far.
  std::uint32_t crc_ = 0;
  std::uint64_t length_ = 0;
  std::deque<std::future<Piece>> pending_;  // pieces being deflated, in order
  std::size_t inFlight_;                    // the most pieces deflated at once
  std::function<void(std::string&)> held_;  // makes the latest piece, deflated once the next
                                            // comes
  // The workers, one per processor, and the pieces waiting for one.
  std::vector<std::thread> workers_;
  std::mutex jobsLock_;
  std::condition_variable jobsChanged_;
  std::deque<std::packaged_task<Piece(Workshop&)>> jobs_;
  bool stopping_ = false;
};
