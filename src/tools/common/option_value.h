// The value of a command-line option of the tools beside kvz, given as "--name VALUE" or
// "--name=VALUE".
#pragma once

#include <string>
#include <string_view>

// 1 when argv[i] is `option` (its value then in `value`, and `i` at the last argument it took),
// 0 when argv[i] is another argument, -1 when the option's value is missing.
inline int optionValue(int argc, char** argv, int& i, std::string_view option, std::string& value) {
  const std::string_view argument = argv[i];
  if (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
      argument[option.size()] == '=') {
    value = std::string(argument.substr(option.size() + 1));
    return 1;
  }
  if (argument != option) return 0;
  if (i + 1 >= argc) return -1;
  value = argv[++i];
  return 1;
}
