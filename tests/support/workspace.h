// A fresh temporary working directory for one run of the program, removed at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvztest {

class Workspace {
 public:
  Workspace();  // a new empty directory under $TMPDIR (or /tmp)
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const;

  // Creates or replaces a file with exactly these bytes.
  void write(std::string_view name, std::string_view bytes) const;
  // The bytes of a file; a file that cannot be read fails the test and gives "".
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names of all entries, sorted, without "." and "..".
  std::vector<std::string> files() const;
  // Takes away every write permission (the program runs without the power to override it).
  void makeReadOnly(std::string_view name) const;
  void makeDirectory(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace kvztest
