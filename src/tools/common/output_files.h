// Writing the tools' output files (kvz-export's tables and files, kvz-report's pages, kvz-recode's
// OUTPUT): each under a temporary name of its own first, made new (never an existing file nor
// a link followed), synced, then renamed and its folder synced, so that a reader never finds a
// file half written, a power loss leaves the old file or the whole new one, and two writers
// never share a temporary file. An export holds its output folders locked while it writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Writes all of `bytes` to the descriptor, retried after a signal; false with errno set (EIO
// for a write that took nothing).
bool writeEvery(int descriptor, std::string_view bytes);

// Creates the folder (and its parents) if needed; "" on success, else why not.
std::string prepareExportFolder(const std::filesystem::path& folder);

// Writes `bytes` as `name` in the folder and puts it in place (putInPlace); "" on success, else
// why not.
std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes);

// An output file of its own (--sav, --dta, --xlsx): "" when it can be made (its folder exists
// and it is not a folder itself), else why not, naming the file.
std::string checkOutputFile(const std::filesystem::path& file);

// A new empty temporary file beside `file` under a name of its own (".NAME.PID.RANDOM.tmp"),
// made with O_CREAT|O_EXCL|O_NOFOLLOW, and the name to open it by for writing: a name of the
// open file itself (under /proc/self/fd), so that what another puts at the temporary name is
// never written. "" when it cannot be made (the next open then fails, naming nothing written).
std::filesystem::path temporaryBeside(const std::filesystem::path& file);

// Syncs the finished temporary file (as temporaryBeside named it), renames it to `file` and
// syncs the folder; "" on success, else why not, naming the file (and the temporary file is
// removed: a file already at `file` stays as it was unless only the folder's sync failed).
std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Removes a temporary file (as temporaryBeside named it) of a write that failed.
void discardTemporary(const std::filesystem::path& temporary);

// A private new folder beside `file` (".NAME.PID.RANDOM.tmp", mode 0700) for a program that
// writes a file of a name it is given; "" when it cannot be made. Removed with
// std::filesystem::remove_all.
std::filesystem::path privateFolderBeside(const std::filesystem::path& file);

// Puts a finished file that another program wrote (into a folder of privateFolderBeside) in
// place as `file`: synced, renamed, the folder synced; "" on success, else why not (the
// caller names the file; a folder whose sync failed is named).
std::string moveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& file);

// The output folders of an export, held locked (flock) from lockOutputFolders until the
// lock is destroyed. A second export into one of them waits for the first to end, saying so
// once on standard error.
struct OutputFolderLock {
  std::vector<int> descriptors;
  OutputFolderLock() = default;
  OutputFolderLock(OutputFolderLock&& other) noexcept;
  OutputFolderLock& operator=(OutputFolderLock&&) = delete;
  ~OutputFolderLock();
};

// Locks each folder (in one order, whatever the order given, so that two exports never wait
// for each other); `program` begins the message of the wait. "" on success, else why not.
std::string lockOutputFolders(std::vector<std::filesystem::path> folders, std::string_view program,
                              OutputFolderLock& lock);
