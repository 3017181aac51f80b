/*
 * Turns the paths given on the command line into requests and reads the runs they ask for.
 * requestsOf reduces each path to a canonical folder and a run name, an empty name standing for
 * the whole folder. selectRuns gathers everything first and returns the runs in the order of the
 * requests; selectRunsInTurn hands each run to a callback as it is read and returns only refusals
 * and issues. Both read through readAsked and match by comparing folder and run as strings, which
 * works because the folders are canonical.
 */
#include "run_selection.h"
#include "platform/messages.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/messages.h"
#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "study/run_folders.h"

namespace {

// Whether `file` (a bare name) is a file of the run `run`: one of its names (.s%, .v%, .h%,
// .c%, .j%).
bool isFileOfRun(const std::string& file, const std::string& run) {
  // A run name without the answer file extension has no sibling names to build, so nothing belongs
  // to it. The names are compared whole; a file that merely begins like the run does not count.
  const std::optional<std::size_t> at = extensionAt(run, answerFileExtension);
  if (!at) return false;
  for (const std::string_view extension :
       {answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension,
        journalFileExtension}) {
    if (file == siblingName(run, *at, extension)) return true;
  }
  return false;
}

// Faults of the folder's own files (kvz.cfg, item and norms files) concern every run in it.
bool isQuestionnaireFile(const std::string& file) {
  // The extensions of a run's files carry a "%", so its absence is the whole test; kvz.cfg passes,
  // and so does any other name without one.
  return file.find('%') == std::string::npos;
}

}  // namespace

RequestFault requestsOf(const std::vector<std::string>& arguments, bool recursive,
                        std::vector<RunRequest>& requests, const PathNaming& naming) {
  // The first fault ends the work, and requests from earlier arguments stay in the list. An
  // argument is a folder, a file that exists or a fault, tried in that order.
  for (const std::string& argument : arguments) {
    const std::filesystem::path path(argument);
    // For messages only: with no naming function the text appears as typed. The request keeps the
    // unaltered text in either case.
    const auto named = [&](const std::string& given) {
      return naming ? naming(given, given) : given;
    };
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      if (!recursive) {
        if (std::string fault = notRunFolderMessage(path, argument, "--recursive", naming);
            !fault.empty()) {
          return {std::move(fault), true};
        }
        // The canonical form gives "lab", "./lab/" and a symbolic link to it the same string.
        // Without it one folder could be read twice and its runs listed twice.
        requests.push_back({std::filesystem::canonical(path, error).string(), "", argument});
        if (error) return {named(argument) + ": " + translated("the folder cannot be read")};
        continue;
      }
      const std::vector<std::filesystem::path> beneath = runFoldersBeneath(path);
      if (beneath.empty()) {
        return {named(argument) + ": " +
                    translated("no folder at or beneath it holds kvz.cfg or a run's file"),
                true};
      }
      for (const std::filesystem::path& folder : beneath) {
        // Keeps the start of the path as the user typed it: argument "data" and folder
        // "data/lab-1/2026" give the relative part "lab-1/2026" and so "data/lab-1/2026", while
        // the request's folder is canonical.
        const std::string given = (path / folder.lexically_relative(path)).string();
        requests.push_back({std::filesystem::canonical(folder, error).string(), "", given});
        if (error) return {named(given) + ": " + translated("the folder cannot be read")};
      }
      continue;
    }
    if (!std::filesystem::exists(path, error)) {
      return {named(argument) + ": " + translated("No such file or directory")};
    }
    std::string name = path.filename().string();
    // A journal stands for its run: the answer file of the same name.
    if (const auto at = extensionAt(name, journalFileExtension)) {
      // Only the journal is known to exist at this point, the answer file is not looked for. A run
      // that has left just a journal thus still becomes a request, and the reading decides whether
      // it is complete.
      name = siblingName(name, *at, answerFileExtension);
    }
    if (!extensionAt(name, answerFileExtension)) {
      return {named(argument) + ": " +
              filled(translated("not an answer file (its name holds no {1}) nor a folder"),
                     {answerFileExtension})};
    }
    // A bare file name has an empty parent, which canonical would reject; made absolute first, it
    // gets the current directory. Only the folder is resolved, so a link to an answer file counts
    // as a run of the folder the link is in.
    const std::filesystem::path folder =
        std::filesystem::canonical(std::filesystem::absolute(path).parent_path(), error);
    if (error) return {named(argument) + ": " + translated("its folder cannot be read")};
    requests.push_back({folder.string(), name, argument});
  }
  return {};
}

namespace {

// Why a run asked for by its answer file gives no complete run: from its unfinished run
// among `unfinished`, if it has one.
std::string refusalOf(const RunRequest& request, const std::vector<UnfinishedRun>& unfinishedRuns) {
  // The order of the cases matters. A void run is reported as void whatever else holds, and a
  // stated reason against resuming comes before the placeholder and running cases, so that it is
  // not lost. Only what passes all of them is told that kvz --resume goes on with it.
  const auto unfinished =
      std::find_if(unfinishedRuns.begin(), unfinishedRuns.end(), [&](const UnfinishedRun& run) {
        return run.folder == request.folder && run.run == request.run;
      });
  if (unfinished == unfinishedRuns.end()) {
    return request.given + ": " + translated("no complete run can be read from it");
  }
  std::string message = request.given + ": ";
  if (unfinished->standing == RunStanding::voided) {
    // Replaces the message begun above instead of adding to it, since this translation places the
    // path itself through {1}.
    message =
        filled(translated("{1}: the run is void (kvz --unvoid takes it back)"), {request.given});
  } else if (unfinished->standing == RunStanding::registrationIncomplete) {
    message += filled(translated("the run is not complete ({1}); kvz --resume cannot go on "
                                 "with it"),
                      {unfinished->ended});
  } else if (!unfinished->resumeRefused.empty()) {
    message += filled(translated("the run is not complete ({1}, {2}); kvz --resume cannot go "
                                 "on with it"),
                      {unfinished->ended, unfinished->resumeRefused});
  } else if (unfinished->standing == RunStanding::placeholder ||
             unfinished->standing == RunStanding::running) {
    message += filled(translated("the run is not complete ({1})"), {unfinished->ended});
  } else {
    message += filled(translated("the run is not complete ({1}); kvz --resume goes on with it"),
                      {unfinished->ended});
  }
  return message;
}

// Keeps the issues that concern the runs asked for: those of a whole folder's files, and of a
// single run's files and its folder's questionnaire files.
void keepIssues(std::vector<StudyIssue>& issues, const std::set<std::string>& wholeFolders,
                const std::vector<std::pair<std::string, std::string>>& singleRuns,
                SelectedRuns& selected) {
  // Issues that are kept are moved out, so the caller's list is spent afterwards. An issue that
  // names no folder is placed by the path of its file.
  for (StudyIssue& issue : issues) {
    const std::filesystem::path file(issue.file);
    const std::string folder = issue.folder.empty() ? file.parent_path().string() : issue.folder;
    const std::string name = file.filename().string();
    bool concerns = wholeFolders.count(folder) > 0;
    for (const auto& [runFolder, run] : singleRuns) {
      // Gathered into one flag, so an issue that touches several of the runs is still kept once.
      // With one run asked for, an issue about kvz.cfg in its folder is kept and one about another
      // run's answer file is dropped.
      concerns = concerns ||
                 (runFolder == folder && (isFileOfRun(name, run) || isQuestionnaireFile(name)));
    }
    if (!concerns) continue;
    // Other issues are passed on too, but they do not mark the selection as incomplete.
    if (issue.error || issue.unreadable) selected.someLeftOut = true;
    selected.issues.push_back(std::move(issue));
  }
}

// Each folder of the requests once, in the order they first come.
std::vector<std::filesystem::path> foldersOf(const std::vector<RunRequest>& requests) {
  // A plain search in place of a set, which would sort: requests in B, A, B give B, A.
  std::vector<std::filesystem::path> folders;
  for (const RunRequest& request : requests) {
    if (std::find(folders.begin(), folders.end(), request.folder) == folders.end()) {
      folders.emplace_back(request.folder);
    }
  }
  return folders;
}

// Reads what the requests ask for, folder by folder in the order they first come: a folder
// asked for whole with the study reader, any other only for the runs asked for in it (its
// other runs are not opened); the runs and faults to `sink`, a batch at a time.
void readAsked(const std::vector<RunRequest>& requests, const StudySink& sink) {
  for (const std::filesystem::path& folder : foldersOf(requests)) {
    // One request for the whole folder outweighs those for single runs in it: the full reading
    // brings these as well, and reading them apart would deliver them twice.
    bool whole = false;
    std::vector<std::string> runs;
    for (const RunRequest& request : requests) {
      if (request.folder != folder) continue;
      if (request.run.empty()) {
        whole = true;
      } else {
        runs.push_back(request.run);
      }
    }
    if (whole) {
      readStudy({folder}, nullptr, sink);
      continue;
    }
    Study study = readRunsOf(folder, runs);
    sink(study);
  }
}

}  // namespace

SelectedRuns selectRuns(const std::vector<RunRequest>& requests) {
  Study study;
  // Everything is read before anything is chosen, because reading goes by folder and the result by
  // request. For a run in A, then all of B, then another run in A, both runs of A are read first,
  // yet B's come between them in the result.
  readAsked(requests, [&](Study& batch) {
    for (StudyRun& run : batch.runs) study.runs.push_back(std::move(run));
    for (UnfinishedRun& run : batch.unfinished) study.unfinished.push_back(std::move(run));
    for (StudyIssue& issue : batch.issues) study.issues.push_back(std::move(issue));
  });

  SelectedRuns selected;
  // Folder and run of what is already in the result: a run asked for by name and again through its
  // folder appears once, at its first mention.
  std::set<std::pair<std::string, std::string>> taken;
  std::set<std::string> wholeFolders;
  std::vector<std::pair<std::string, std::string>> singleRuns;
  for (const RunRequest& request : requests) {
    if (request.run.empty()) {
      wholeFolders.insert(request.folder);
      for (const StudyRun& run : study.runs) {
        if (run.folder == request.folder && taken.insert({run.folder, run.run}).second) {
          // Copied, not moved, since later requests search the same list and would no longer find
          // a run that had been emptied.
          selected.runs.push_back(run);
        }
      }
      continue;
    }
    singleRuns.emplace_back(request.folder, request.run);
    const auto found = std::find_if(study.runs.begin(), study.runs.end(), [&](const StudyRun& run) {
      return run.folder == request.folder && run.run == request.run;
    });
    if (found != study.runs.end()) {
      // A run already taken adds nothing, but it was found, so it must not fall through to the
      // refusals.
      if (taken.insert({found->folder, found->run}).second) selected.runs.push_back(*found);
      continue;
    }
    selected.someLeftOut = true;
    // The two lists grow together: the message and the request at the same index belong to each
    // other.
    selected.refused.push_back(refusalOf(request, study.unfinished));
    selected.refusedRequests.push_back(request);
  }
  // Has to come after the loop, when both the whole folders and the single runs are fully known.
  keepIssues(study.issues, wholeFolders, singleRuns, selected);
  return selected;
}

SelectedRuns selectRunsInTurn(const std::vector<RunRequest>& requests,
                              const std::function<void(StudyRun&)>& each,
                              const std::function<void(UnfinishedRun&)>& eachUnfinished) {
  // Sorted out before the reading starts, because the callback below needs both lists from the
  // first batch on.
  std::set<std::string> wholeFolders;
  std::vector<std::pair<std::string, std::string>> singleRuns;
  for (const RunRequest& request : requests) {
    if (request.run.empty()) {
      wholeFolders.insert(request.folder);
    } else {
      singleRuns.emplace_back(request.folder, request.run);
    }
  }
  const std::set<std::pair<std::string, std::string>> asked(singleRuns.begin(), singleRuns.end());
  std::set<std::pair<std::string, std::string>> found;  // of the single runs asked for
  std::vector<UnfinishedRun> unfinished;                // of the single runs asked for
  SelectedRuns selected;
  readAsked(requests, [&](Study& batch) {
    for (StudyRun& run : batch.runs) {
      // Looked up, and the run noted as found, before the callback gets it: `each` may change the
      // run, its folder and name included, and the keys would then no longer match the requests.
      const bool single = asked.count({run.folder, run.run}) > 0;
      if (single) found.insert({run.folder, run.run});
      if (single || wholeFolders.count(run.folder) > 0) each(run);
    }
    for (UnfinishedRun& run : batch.unfinished) {
      const bool single = asked.count({run.folder, run.run}) > 0;
      // Copied before eachUnfinished can alter it; refusalOf later needs the folder, run name and
      // standing as they were read.
      if (single) unfinished.push_back(run);
      if ((single || wholeFolders.count(run.folder) > 0) && eachUnfinished) eachUnfinished(run);
    }
    keepIssues(batch.issues, wholeFolders, singleRuns, selected);
  });
  // Only after the last batch is it certain that a run never came. Requests for whole folders are
  // passed over, so an empty folder is not a refusal here.
  for (const RunRequest& request : requests) {
    if (request.run.empty() || found.count({request.folder, request.run}) > 0) continue;
    selected.someLeftOut = true;
    selected.refused.push_back(refusalOf(request, unfinished));
    selected.refusedRequests.push_back(request);
  }
  return selected;
}
