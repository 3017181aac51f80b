// What the file system says of a file without reading it: its size, the time its bytes last
// changed, its inode and the time its inode last changed. A file whose facts are unchanged is
// taken to hold the bytes it held (a change of its content changes at least its change time).
#pragma once

#include <string>

// The facts of the file at `path` as one text, "SIZE MTIME INODE CTIME" (the times in
// nanoseconds since 1970); "-" for a file that is not there or cannot be looked at.
std::string fileFactsOf(const std::string& path);
