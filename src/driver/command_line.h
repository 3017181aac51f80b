// What kvz's arguments ask for, read before anything else happens. A run takes no arguments;
// the options answer without starting the console, touching the terminal or any file.
//
//   const CommandLine command = readCommandLine(argc, argv);
//   answerCommandLine(command);  // --help, --version, a usage error: ends the process
//   runQuestionnaire(record);    // the run
#pragma once

#include <string_view>

// Exit status after a command line that kvz does not understand.
inline constexpr int usageErrorStatus = 2;

enum class Request {
  run,         // no arguments: the questionnaire
  help,        // --help
  version,     // --version
  listRuns,    // --resume: the unfinished runs of the folder
  resume,      // --resume NAME: go on with that run
  listAll,     // --list [--tsv]: every run of the folder
  voidRun,     // --void NAME [--reason TEXT]: set the run aside
  unvoidRun,   // --unvoid NAME [--reason TEXT]: take that back
  usageError,  // anything else
};

struct CommandLine {
  Request request = Request::run;
  // usageError: what is wrong ("unrecognized option") and the argument it is wrong with;
  // resume, voidRun, unvoidRun: the run's name.
  std::string_view problem;
  std::string_view argument;
  std::string_view reason = {};  // voidRun, unvoidRun: --reason's text, "" without it
  bool tsv = false;              // listAll: tab-separated, for scripts
};

// The request of the arguments: --help and --version as the first (what follows does not
// count), --resume with at most one name after it, --list with --tsv before or after it,
// --void and --unvoid with one name and --reason TEXT (or --reason=TEXT) before or after it.
CommandLine readCommandLine(int argc, const char* const* argv);

// Answers every request but a run and ends the process: the help, the version or the list of
// unfinished runs on the standard output stream (exit status 0), a usage error on the
// standard error stream (usageErrorStatus). Returns for a run and a resume.
void answerCommandLine(const CommandLine& command);
