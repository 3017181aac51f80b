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

// The text deflated into a raw deflate stream that ends on a byte boundary: final (the last
// piece of its member) or open for the next piece's stream to go on.
std::string deflated(const std::string& text, bool final) {
  z_stream stream{};
  deflateInit2(&stream, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, final ? Z_FINISH : Z_SYNC_FLUSH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

WorkbookZip::WorkbookZip(const std::string& file, bool zip64)
    : file_(file),
      zip64_(zip64),
      out_(file, std::ios::binary | std::ios::trunc),
      inFlight_(processorsAvailable() + 2) {
  if (!out_) noteFault();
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
  held_.clear();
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

void WorkbookZip::deflateLater(std::string piece, bool final) {
  while (pending_.size() >= inFlight_) takeOldestPiece();
  pending_.push_back(std::async(std::launch::async, [piece = std::move(piece), final] {
    Piece made;
    made.length = piece.size();
    made.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    made.deflated = deflated(piece, final);
    return made;
  }));
}

void WorkbookZip::add(std::string text) {
  if (text.empty()) return;
  if (!held_.empty()) deflateLater(std::move(held_), false);
  held_ = std::move(text);
}

void WorkbookZip::endMember() {
  // The held piece is the final one (an empty member is one empty final stream).
  deflateLater(std::move(held_), true);
  held_.clear();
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
