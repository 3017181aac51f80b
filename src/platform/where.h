// The place in the source from which a service was called, so that a failure can name it.
//
//   void writeText(std::string_view text, Where where = Where::current());  // the caller's place
//   failRun(FailureCode::diskWriteError, where);                            // named in the message
//
// It mirrors the interface of std::source_location, which not every supported compiler and
// library pair provides; the compiler built-ins used here are there in all of them.
#pragma once

#include <cstdint>

class Where {
 public:
  // The place of the call, when used as a default argument.
  static constexpr Where current(const char* file = __builtin_FILE(),
                                 std::uint_least32_t line = __builtin_LINE()) noexcept {
    Where where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }

  constexpr Where() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
