/*
 * Builds the empty tables of a database and names runs, folders and answer files the way its rows
 * hold them, plainly or by pseudonym. The run name from storedRunOf and the names from
 * answerFilesIn come from the same ofPlace call, so they can be compared as long as both get the
 * same station and folder text.
 */
#include "database_tables.h"

#include <filesystem>
#include <system_error>

#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "study/study_folder.h"

std::vector<Table> emptyTables(const ExportOptions& options) {
  const Study none;
  std::vector<Table> tables = exportTables(none, options);
  std::vector<Column> runs = tables[0].columns;
  for (const Column& column : databaseRunColumns()) runs.push_back(column);
  tables[0] = tableWith(tables[0].name, tables[0].title, std::move(runs));
  // Each insertion shifts what follows: runs, answers, unfinished becomes runs, scores, answers,
  // unfinished, and then position 3 lies between answers and unfinished.
  tables.insert(tables.begin() + 1, scoresTable(none, options));
  tables.insert(tables.begin() + 3, keyEventsTable(none, options));
  return tables;
}

std::string storedFolderOf(const std::string& folder, const std::string& station,
                           const Pseudonyms* pseudonyms) {
  return pseudonyms != nullptr ? pseudonyms->ofFolder(station, folder) : folder;
}

StoredRun storedRunOf(const StudyRun& run, const std::string& station,
                      const Pseudonyms* pseudonyms) {
  // Identity, files' digest and content digest all pass through here, so all three are keyed under
  // pseudonyms or none is.
  const auto keyed = [&](const std::string& digest) {
    return pseudonyms != nullptr ? pseudonyms->digestOf(digest) : digest;
  };
  StoredRun stored;
  stored.place = {
      pseudonyms != nullptr ? pseudonyms->ofStation(station) : station,
      storedFolderOf(run.folder, station, pseudonyms),
      pseudonyms != nullptr ? pseudonyms->ofPlace(station, run.folder, run.run) : run.run};
  stored.identity = keyed(identityOf(run));
  stored.filesDigest = keyed(run.filesDigest);
  stored.digest = keyed(run.contentDigest);
  stored.fileFacts = run.fileFacts;
  stored.hasRunId = !run.runId.empty();
  return stored;
}

std::set<std::string> answerFilesIn(const std::string& folder, const std::string& station,
                                    const Pseudonyms* pseudonyms) {
  std::set<std::string> names;
  std::error_code error;
  // With an error code the walk ends instead of throwing: a folder that cannot be opened gives an
  // empty set, a failure on the way the names gathered so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!extensionAt(name, answerFileExtension)) continue;
    names.insert(pseudonyms != nullptr ? pseudonyms->ofPlace(station, folder, name) : name);
  }
  return names;
}
