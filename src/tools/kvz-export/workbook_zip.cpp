#include "workbook_zip.h"
#include "platform/messages.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "tools/common/processors.h"

namespace {

// Deflate's fastest level: the sheets' XML repeats itself so much that it still shrinks about
// tenfold, at several times the speed of the default level.
constexpr int deflateLevel = 1;
constexpr std::uint32_t below4GiB = 0xFFFFFFFFu;
// 1980-01-01 00:00, the earliest time a zip member has: the same workbook, the same bytes.
constexpr std::uint16_t memberTime = 0, memberDate = (0 << 9) | (1 << 5) | 1;

void put16(std::string& to, std::uint32_t value) {
  to.push_back(static_cast<char>(value & 0xFF));
  to.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& to, std::uint32_t value) {
  put16(to, value & 0xFFFF);
  put16(to, value >> 16);
}
void put64(std::string& to, std::uint64_t value) {
  put32(to, static_cast<std::uint32_t>(value));
  put32(to, static_cast<std::uint32_t>(value >> 32));
}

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
      out_(file, std::ios::binary | std::ios::trunc),
      inFlight_(processorsAvailable() + 2) {
  if (!out_) noteFault();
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
}

void WorkbookZip::noteFault() {
  if (fault_.empty()) fault_ = file_ + ": " + translated("cannot be written");
}

void WorkbookZip::writeBytes(const std::string& bytes) {
  if (!fault_.empty()) return;
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) noteFault();
  written_ += bytes.size();
}

void WorkbookZip::beginMember(const std::string& name) {
  Member member;
  member.name = name;
  member.offset = written_;
  members_.push_back(member);
  // The checksum and sizes are put in once the member is written.
  std::string header;
  put32(header, 0x04034b50);
  put16(header, zip64_ ? 45 : 20);
  put16(header, 0);  // flags
  put16(header, 8);  // deflated
  put16(header, memberTime);
  put16(header, memberDate);
  put32(header, 0);
  put32(header, zip64_ ? below4GiB : 0);
  put32(header, zip64_ ? below4GiB : 0);
  put16(header, static_cast<std::uint32_t>(name.size()));
  put16(header, zip64_ ? 20 : 0);
  header += name;
  if (zip64_) {
    put16(header, 0x0001);
    put16(header, 16);
    put64(header, 0);
    put64(header, 0);
  }
  writeBytes(header);
  held_ = nullptr;
}

void WorkbookZip::takeOldestPiece() {
  Piece piece = pending_.front().get();
  pending_.pop_front();
  Member& member = members_.back();
  member.crc = static_cast<std::uint32_t>(
      crc32_combine(member.crc, piece.crc, static_cast<z_off_t>(piece.length)));
  member.length += piece.length;
  member.deflated += piece.deflated.size();
  writeBytes(piece.deflated);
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
  const Member& member = members_.back();
  if (!zip64_ &&
      (member.length >= below4GiB || member.deflated >= below4GiB || member.offset >= below4GiB)) {
    noteFault();
  }
  if (!fault_.empty()) return;
  std::string sizes;
  put32(sizes, member.crc);
  if (!zip64_) {
    put32(sizes, static_cast<std::uint32_t>(member.deflated));
    put32(sizes, static_cast<std::uint32_t>(member.length));
  }
  out_.seekp(static_cast<std::streamoff>(member.offset + 14));
  out_.write(sizes.data(), static_cast<std::streamsize>(sizes.size()));
  if (zip64_) {
    std::string wide;
    put64(wide, member.length);
    put64(wide, member.deflated);
    out_.seekp(static_cast<std::streamoff>(member.offset + 30 + member.name.size() + 4));
    out_.write(wide.data(), static_cast<std::streamsize>(wide.size()));
  }
  out_.seekp(0, std::ios::end);
  if (!out_) noteFault();
}

const std::string& WorkbookZip::finish() {
  const std::uint64_t directoryOffset = written_;
  std::string directory;
  for (const Member& member : members_) {
    put32(directory, 0x02014b50);
    put16(directory, zip64_ ? 45 : 20);  // made by: MS-DOS attributes
    put16(directory, zip64_ ? 45 : 20);
    put16(directory, 0);
    put16(directory, 8);
    put16(directory, memberTime);
    put16(directory, memberDate);
    put32(directory, member.crc);
    put32(directory, zip64_ ? below4GiB : static_cast<std::uint32_t>(member.deflated));
    put32(directory, zip64_ ? below4GiB : static_cast<std::uint32_t>(member.length));
    put16(directory, static_cast<std::uint32_t>(member.name.size()));
    put16(directory, zip64_ ? 28 : 0);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, zip64_ ? below4GiB : static_cast<std::uint32_t>(member.offset));
    directory += member.name;
    if (zip64_) {
      put16(directory, 0x0001);
      put16(directory, 24);
      put64(directory, member.length);
      put64(directory, member.deflated);
      put64(directory, member.offset);
    }
  }
  const std::uint64_t directorySize = directory.size();
  const std::uint64_t count = members_.size();
  if (zip64_) {
    const std::uint64_t recordOffset = directoryOffset + directorySize;
    put32(directory, 0x06064b50);
    put64(directory, 44);
    put16(directory, 45);
    put16(directory, 45);
    put32(directory, 0);
    put32(directory, 0);
    put64(directory, count);
    put64(directory, count);
    put64(directory, directorySize);
    put64(directory, directoryOffset);
    put32(directory, 0x07064b50);
    put32(directory, 0);
    put64(directory, recordOffset);
    put32(directory, 1);
  } else if (directoryOffset >= below4GiB || count >= 0xFFFF) {
    noteFault();
  }
  put32(directory, 0x06054b50);
  put16(directory, 0);
  put16(directory, 0);
  put16(directory, zip64_ ? 0xFFFF : static_cast<std::uint32_t>(count));
  put16(directory, zip64_ ? 0xFFFF : static_cast<std::uint32_t>(count));
  put32(directory, zip64_ ? below4GiB : static_cast<std::uint32_t>(directorySize));
  put32(directory, zip64_ ? below4GiB : static_cast<std::uint32_t>(directoryOffset));
  put16(directory, 0);
  writeBytes(directory);
  out_.close();
  if (!out_) noteFault();
  return fault_;
}
