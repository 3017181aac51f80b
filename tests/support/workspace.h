// A fresh temporary folder for one test, removed with everything in it at the end.
//
//   Workspace workspace;
//   workspace.write("kvz.cfg", crlfLines({"40", "0", "items", "instr", "norms"}));
//   ProgramRun run(workspace, withoutTerminal(""));    // the program runs in the folder
//
//   const auto entered = workspace.enter();            // relative names now mean the folder
//   writeAnswerFile(record);
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvztest {

// The files of a folder: name -> bytes.
using Files = std::map<std::string, std::string>;

class Workspace {
 public:
  Workspace();  // a new empty folder under $TMPDIR (or /tmp)
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const;

  // Creates or replaces a file with exactly these bytes.
  void write(std::string_view name, std::string_view bytes) const;
  void write(const Files& files) const;
  // Copies every file of `folder` into the workspace.
  void copyFilesOf(const std::string& folder) const;
  // The bytes of a file; a file that cannot be read fails the test and gives "".
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  void remove(std::string_view name) const;
  // The names of all entries, sorted, without "." and "..".
  std::vector<std::string> files() const;
  // Takes away every write permission (the program runs without the power to override it).
  void makeReadOnly(std::string_view name) const;
  void makeDirectory(std::string_view name) const;

  // The working folder of the test process is the workspace while the guard lives.
  class Entered {
   public:
    explicit Entered(const std::string& folder);
    ~Entered();
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

   private:
    std::string previous_;
  };
  [[nodiscard]] Entered enter() const { return Entered(path_); }

 private:
  std::string path_;
};

}  // namespace kvztest
