// The run's text files, read and written through a 128-byte buffer per open file.
//
// Reading hands the buffer, as it fills, to the text reader (platform/text_reader.h), which
// holds the line, field, CR/LF and Ctrl-Z rules; a byte reader of a kvz file reads through
// readerOf. A read fault ends the run there and then, in the phase that reads.
//
// Every service that can fail calls failRun itself; callers never see a failure. The
// location of a failure is the place of the call, so each service takes it as a default.
//
//   TextFile file;
//   openForReading(file, "items.txt");
//   const Text80 line = readTextLine(file, 80);
//   const ItemRecord item = readItemRecord(readerOf(file));
//   closeFile(file);
//
//   createForWriting(file, "AbcFgh.v%1");     // written aside, renamed at closeFile
//   writeLine(file, "12, 9, ");
//   closeFile(file);
#pragma once

#include <array>
#include <string_view>

#include "platform/text.h"
#include "platform/text_reader.h"
#include "platform/where.h"

inline constexpr int fileBufferSize = 128;

struct TextFile {
  enum class State { closed, reading, writing };
  State state = State::closed;                // closed, open for reading or open for writing
  int descriptor = -1;                        // the open file; 0 for the standard input stream
  bool standardInput = false;                 // opened with the empty name: closeFile leaves it
  bool atomic = false;                        // written to `temporaryName`, renamed at close
  int bufferLength = 0;                       // bytes held in the buffer (writing)
  std::array<char, fileBufferSize> buffer{};  // the file's own buffer
  TextReader reader;                          // the buffer's bytes as text (reading)
  Where where;                                // where a read fault is reported
  Text255 name;                               // the name it was opened under
  Text255 temporaryName;                      // where an atomic write goes until closeFile
};

// Opens an existing file at its start; the empty name stands for the standard input stream.
void openForReading(TextFile& file, std::string_view name, Where where = Where::current());

// Opens a file for writing. The text goes to a temporary file beside it, which closeFile
// flushes and renames over the name, so a failure never leaves a cut file under the name.
// An existing file that may not be written ends the run with code 5 all the same.
void createForWriting(TextFile& file, std::string_view name, Where where = Where::current());

// Creates a file that must not exist yet. Returns false, leaving nothing open, when a file
// of that name already exists.
bool createNewForWriting(TextFile& file, std::string_view name, Where where = Where::current());

// Removes the file `name`; a failure ends the run with its code.
void removeFile(std::string_view name, Where where = Where::current());

// Whether a file of that name can be opened for reading; leaves nothing open, never fails.
bool canOpenForReading(std::string_view name);
// The same for the file at the name itself: a link there is not followed (it cannot be opened).
bool canOpenFileAtName(std::string_view name);

// The file's text reader, for a byte reader of a kvz file; a fault of the reads it makes
// ends the run at `where`.
TextReader& readerOf(TextFile& file, Where where = Where::current());

// Up to `maximum` characters, stopping before a CR or the end of text.
Text255 readField(TextFile& file, int maximum, Where where = Where::current());

// Moves past the next line end (CR, and an LF right after it).
void skipLine(TextFile& file, Where where = Where::current());

// readField then skipLine: the rest of a longer line is dropped.
Text255 readTextLine(TextFile& file, int maximum, Where where = Where::current());

// Writes the text's bytes; writeLine adds CR LF.
void writeText(TextFile& file, std::string_view text, Where where = Where::current());
void writeLine(TextFile& file, std::string_view text, Where where = Where::current());

// Writes out buffered text and closes the file (a written file gets its name only now).
void closeFile(TextFile& file, Where where = Where::current());

// Removes the temporary file of a write in progress; safe inside a signal handler.
void discardUnfinishedWrites();

// Removes from the working folder the temporary files that runs killed while writing left
// behind: those of the name pattern of this module whose lock can be taken (the writer is
// gone, on this host or another). Leaves every other file, and never fails.
void removeStaleTemporaryFiles();
