#include "workbook_zip.h"
#include "platform/messages.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

#include "tools/common/processors.h"

namespace {

// Deflate's fastest level: the sheets' XML repeats itself so much that it still shrinks about
// tenfold, at several times the speed of the default level.
constexpr int deflateLevel = 1;
// 1980-01-01 00:00, the earliest time a zip member has, as an MS-DOS date and time: the same
// workbook, the same bytes.
constexpr unsigned long memberDateAndTime = ((0ul << 9) | (1ul << 5) | 1ul) << 16;
// Made by version 2.0 of zip, or 4.5 with the 64-bit extensions, with MS-DOS attributes.
constexpr int zipVersion = 20, zip64Version = 45;

}  // namespace

// What a worker keeps from piece to piece: its deflate state and its room for the text and the
// deflated bytes, so that a piece costs no allocation but that of what it keeps.
struct WorkbookZip::Workshop {
  z_stream stream{};
  std::string text;
  std::string out;
  Workshop() { deflateInit2(&stream, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY); }
  ~Workshop() { deflateEnd(&stream); }
  Workshop(const Workshop&) = delete;
  Workshop& operator=(const Workshop&) = delete;

  // The text deflated into a raw deflate stream that ends on a byte boundary: final (the last
  // piece of its member) or open for the next piece's stream to go on.
  std::string deflated(bool final) {
    deflateReset(&stream);
    out.resize(deflateBound(&stream, text.size()) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, final ? Z_FINISH : Z_SYNC_FLUSH);
    return out.substr(0, stream.total_out);
  }
};

WorkbookZip::WorkbookZip(const std::string& file, const std::string& shownName, bool zip64)
    : file_(shownName),
      zip64_(zip64),
      archive_(zipOpen64(file.c_str(), APPEND_STATUS_CREATE)),
      inFlight_(processorsAvailable() + 2) {
  if (archive_ == nullptr) noteFault();
  for (unsigned i = 0; i < std::max(1u, processorsAvailable()); ++i) {
    workers_.emplace_back([this] {
      Workshop workshop;
      for (;;) {
        std::packaged_task<Piece(Workshop&)> job;
        {
          std::unique_lock<std::mutex> lock(jobsLock_);
          jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
          if (jobs_.empty()) return;
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job(workshop);
      }
    });
  }
}

WorkbookZip::~WorkbookZip() {
  {
    const std::lock_guard<std::mutex> lock(jobsLock_);
    stopping_ = true;
  }
  jobsChanged_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  // An archive given up on half way is closed all the same; its file is discarded.
  if (archive_ != nullptr) zipClose(archive_, nullptr);
}

void WorkbookZip::noteFault() {
  if (fault_.empty()) fault_ = file_ + ": " + translated("cannot be written");
}

bool WorkbookZip::succeeded(int status) {
  if (status != ZIP_OK) noteFault();
  return status == ZIP_OK;
}

void WorkbookZip::beginMember(const std::string& name) {
  held_ = nullptr;
  crc_ = 0;
  length_ = 0;
  memberOpen_ = false;
  if (!fault_.empty()) return;
  zip_fileinfo info{};
  info.dosDate = memberDateAndTime;
  // Raw: the bytes written are deflated already; the level only goes into the header's flags.
  memberOpen_ = succeeded(
      zipOpenNewFileInZip4_64(archive_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, deflateLevel, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                              nullptr, 0, zip64_ ? zip64Version : zipVersion, 0, zip64_ ? 1 : 0));
}

void WorkbookZip::takeOldestPiece() {
  Piece piece = pending_.front().get();
  pending_.pop_front();
  crc_ = static_cast<std::uint32_t>(
      crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.length)));
  length_ += piece.length;
  if (memberOpen_ && fault_.empty() && !piece.deflated.empty()) {
    succeeded(zipWriteInFileInZip(archive_, piece.deflated.data(),
                                  static_cast<unsigned>(piece.deflated.size())));
  }
}

void WorkbookZip::deflateLater(std::function<void(std::string&)> make, bool final) {
  while (pending_.size() >= inFlight_) takeOldestPiece();
  std::packaged_task<Piece(Workshop&)> job([make = std::move(make), final](Workshop& workshop) {
    std::string& piece = workshop.text;
    piece.clear();
    if (make) make(piece);
    Piece made;
    made.length = piece.size();
    made.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    made.deflated = workshop.deflated(final);
    return made;
  });
  pending_.push_back(job.get_future());
  {
    const std::lock_guard<std::mutex> lock(jobsLock_);
    jobs_.push_back(std::move(job));
  }
  jobsChanged_.notify_one();
}

void WorkbookZip::add(std::string text) {
  if (text.empty()) return;
  addMade([text = std::move(text)](std::string& piece) { piece = text; });
}

void WorkbookZip::addMade(std::function<void(std::string&)> make) {
  if (held_) deflateLater(std::move(held_), false);
  held_ = std::move(make);
}

void WorkbookZip::endMember() {
  // The held piece is the final one (an empty member is one empty final stream).
  deflateLater(std::move(held_), true);
  held_ = nullptr;
  while (!pending_.empty()) takeOldestPiece();
  if (!memberOpen_) return;
  memberOpen_ = false;
  // minizip refuses sizes of 4 GiB and more in a member opened without the 64-bit extensions.
  if (fault_.empty()) succeeded(zipCloseFileInZipRaw64(archive_, length_, crc_));
}

const std::string& WorkbookZip::finish() {
  if (archive_ != nullptr) {
    // The central directory, and the file closed (where a late write fault shows).
    succeeded(zipClose(archive_, nullptr));
    archive_ = nullptr;
  }
  return fault_;
}
