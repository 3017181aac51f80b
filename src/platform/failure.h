// The one way a failed file or console operation ends the run.
//
//   if (written < 0) failRun(failureCodeFor(errno, false), {file.name}, where);  // never returns
//   failStartup("kvz: kvz.cfg asks for 211 items, ...", 1);         // before the banner
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"
#include "platform/where.h"

// Failure codes of the run-time failure message.
namespace FailureCode {
inline constexpr int fileNotFound = 2;
inline constexpr int pathNotFound = 3;
inline constexpr int tooManyOpenFiles = 4;
inline constexpr int accessDenied = 5;
inline constexpr int invalidHandle = 6;
inline constexpr int inputEnded = 100;  // read past the end of the standard input stream
inline constexpr int diskWriteError = 101;
inline constexpr int generalFailure = 162;
}  // namespace FailureCode

// What a failed operation worked on, for the plain line on standard error.
struct FailedOn {
  std::string_view name;           // a file as on disk, or "standard output" and its kind
  bool questionnaireFile = false;  // a data file of the questionnaire: kvz-check explains it
};

// Writes "Runtime error NNN at XXXX:XXXX." with CR LF to the standard output stream (all
// console output before it has been delivered), then one plain line to standard error that
// names what failed, the failure and, where it helps, what to do:
//
//   kvz: normy.kam: file not found (code 2); run kvz-check, then kvz --resume NovJan.j%1
//
// and ends the run with `code` as its exit status: endRun restores the terminal and removes
// any half-written result file. `where` is the place of the call that failed; it becomes the
// location of the message. The line on standard error is written also when standard output
// cannot take the message.
[[noreturn]] void failRun(int code, FailedOn subject, Where where = Where::current());
[[noreturn]] void failRun(int code, Where where = Where::current());  // nothing to name

// Room for a plain line on standard error: it may hold the working folder's path.
inline constexpr std::size_t plainLineCapacity = 8192;

// A plain line on standard error, built without allocation (the end and signal paths build
// it). What does not fit is cut.
struct PlainLine {
  char bytes[plainLineCapacity];
  std::size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
  void append(std::string_view text);
  void append(char c);
};

// Translates every text that the failure line and the break's line use, while the run may
// still allocate (the end and signal paths may not); notes the working folder and how to
// name this program in the command that goes on with a run (`invokedAs` is argv[0]: a path
// names the executable by its absolute path, a bare name as "kvz"), and registers the
// break's line with the end of the run. Called once, first thing in main after
// startMessages.
void prepareFailureMessages(std::string_view invokedAs);

// The plain line on standard error for a failure, newline included. `journalName` is the
// open journal's name as on disk (empty when there is none): the run can go on from it, in
// `folder` (empty when unknown) with `program`:
//
//   kvz: NovJan.v%1: access denied (code 5); go on with: cd /lab && kvz --resume NovJan.j%1
PlainLine failureLine(int code, FailedOn subject, std::string_view journalName,
                      std::string_view folder = {}, std::string_view program = "kvz");

// The plain line on standard error after a run broken off with a journal to go on from:
//
//   kvz: the run was broken off; go on with: cd /lab && kvz --resume NovJan.j%1
PlainLine brokenOffLine(std::string_view journalName, std::string_view folder = {},
                        std::string_view program = "kvz");

// The failure code for a system error number (errno). For ENOENT, `fileItselfMissing` tells a
// missing file being opened for reading (2) from a missing directory part of the path (3).
int failureCodeFor(int errorNumber, bool fileItselfMissing);

// The location of the message: a hash of the source file's base name and the line of the
// call, "XXXX:XXXX" in upper-case hexadecimal.
Text15 failureLocation(Where where);

// Ends the run before the banner with a one-line message on the standard error stream.
[[noreturn]] void failStartup(std::string_view message, int exitStatus);
