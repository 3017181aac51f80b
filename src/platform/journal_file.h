// The run's journal file: created exclusively, locked (flock) for as long as the run lasts, and
// appended to one write at a time, so that every line written is in the file even when the
// process is killed a moment later; syncJournal makes what was written durable.
//
//   if (!createJournalFile("AbcFgh.j%1", firstLines)) { /* the name is taken */ }
//   appendToJournal(line);         // write(2) at once; a failure ends the run with its code
//   syncJournal();                 // fdatasync
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/where.h"

// Creates `name`, which must not exist yet, locks it, writes `firstLines` into it and makes
// the file and its name durable. False, leaving nothing behind, when a file of that name
// exists. Any other failure removes the new file and ends the run with its code.
bool createJournalFile(std::string_view name, std::string_view firstLines,
                       Where where = Where::current());

// How opening an existing journal to go on with it turned out.
enum class JournalOpening { opened, missing, locked, unreadable };

// A journal's bytes as they are read, a piece at a time: nothing holds the whole journal.
using JournalPieceTaker = std::function<void(std::string_view piece)>;

// Opens the existing journal `name` for appending, locks it for the rest of the process (it
// is refused when another process holds the lock) and hands its bytes to `take`.
JournalOpening openJournalToGoOn(std::string_view name, const JournalPieceTaker& take);

// Cuts the open journal to its first `length` bytes (a line cut by a crash goes), and makes
// that durable. A failure ends the run with its code.
void cutJournalTo(std::size_t length, Where where = Where::current());

// Reads a journal without opening it for writing, handing its bytes to `take`; `locked` tells
// whether a running kvz holds it. False when it cannot be read.
bool readJournalFile(std::string_view name, bool& locked, const JournalPieceTaker& take);

// Whether this run has a journal open: one it created, or one it goes on with.
bool journalIsOpen();

// From now on a run that ends early names the open journal as the one it can go on from
// (resumeJournalName of run_end.h): once it holds all that --resume needs.
void offerJournalForResume();

// The open journal's name as on disk, or empty when none is open. Async-signal-safe.
std::string_view journalFileName();

// Appends `lines` with write(2). A failure ends the run with its code (101 for a full disk).
void appendToJournal(std::string_view lines, Where where = Where::current());

// Makes what was appended durable (fdatasync); a file system without it is skipped.
void syncJournal(Where where = Where::current());

// For a shutdown step: appends `line` and syncs, ignoring failures. Async-signal-safe.
void appendToJournalAtEnd(std::string_view line);

// How adding a line to the journal of a run that is not going on turned out.
enum class JournalAddition { added, created, declined, locked, unreadable };

// Adds `line` to the journal `name` of a run that this process does not go on with, under the
// journal's lock, taken without waiting (locked: a running kvz holds it). `decide` is given
// the journal's bytes (empty for a journal that is not there) and says whether the line goes
// in. A journal that is not there is created, exclusive and locked, holding only the line; a
// line cut by a crash goes first, as when a run goes on. Nothing changes when `decide` says
// no (declined) or the journal cannot be read; a failure to write ends the process with its code.
JournalAddition addToJournalOfAnotherRun(std::string_view name, std::string_view line,
                                         const std::function<bool(const std::string&)>& decide,
                                         Where where = Where::current());
