// What the file system says of a file without reading it: its size, the time its bytes last
// changed, its inode and the time its inode last changed. A file whose facts are unchanged is
// taken to hold the bytes it held: a change of its content changes at least its change time,
// unless it came within the same tick of the clock as the look at it, so that facts only
// count once the file has stood still for a while (`settled`).
#pragma once

#include <string>

struct FileFacts {
  // "SIZE MTIME INODE CTIME" (the times in nanoseconds since 1970); "-" for a file that is
  // not there or cannot be looked at.
  std::string text;
  // Its inode has not changed for settledSeconds: a change after this look changes its facts.
  bool settled = true;
};
inline constexpr int settledSeconds = 2;

FileFacts fileFactsOf(const std::string& path);
