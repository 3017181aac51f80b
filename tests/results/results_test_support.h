// Helpers for the tests of the closing sequence: a temporary working directory, files in it,
// and a phase run in a child process with chosen standard streams.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace results_test {

// A fresh directory that is the working directory while the object lives.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

struct ChildResult {
  int exitStatus;      // the exit status, or 128 + signal number
  std::string output;  // everything written to the standard output stream
};

inline ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvz-results-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

inline ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Read-only files left by a test must not keep the directory alive.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing " + name + ">";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string listDirectory() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += name + "\n";
  return joined;
}

// Runs `body` in a child process without a controlling terminal, its standard input reading
// `input` and its standard output captured. The child ends with status 0 when body returns.
inline ChildResult runInChild(const std::function<void()>& body, const std::string& input) {
  // The input goes through a file, so the child's standard input ends where the text ends.
  char inputName[] = "/tmp/kvz-results-input-XXXXXX";
  const int inputFd = mkstemp(inputName);
  if (inputFd < 0) throw std::runtime_error("mkstemp failed");
  if (write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the child's input");
  }
  lseek(inputFd, 0, SEEK_SET);
  unlink(inputName);

  int outputPipe[2];
  if (pipe(outputPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal: the screen is left alone
    dup2(inputFd, 0);
    dup2(outputPipe[1], 1);
    close(inputFd);
    close(outputPipe[0]);
    close(outputPipe[1]);
    body();
    _exit(0);
  }
  close(inputFd);
  close(outputPipe[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(outputPipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(outputPipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {exitStatus, output};
}

// Norms files whose every entry tells where it stands.
// A norm score that tells where it was read: block, row (raw score) and scale.
inline std::int16_t entry(int block, int row, int scale) {
  return static_cast<std::int16_t>(block * 432 + row * 16 + scale - 1);
}

inline std::string field(int value) {
  std::string text = std::to_string(value);
  return std::string(4 - text.size(), ' ') + text;
}

// The norms file lines 1 to `lineCount`, every entry telling its place.
inline std::vector<std::string> normsLines(int lineCount = 270) {
  std::vector<std::string> lines;
  for (int line = 0; line < lineCount; ++line) {
    std::string row;
    for (int scale = 1; scale <= 16; ++scale) row += field(entry(line / 27, line % 27, scale));
    lines.push_back(row);
  }
  return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines,
                             const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + lineEnd;
  return text;
}

}  // namespace results_test
