#include "database_tables.h"

#include <filesystem>
#include <system_error>

#include "record/journal_layout.h"
#include "record/result_file_name.h"
#include "study/study_folder.h"

std::vector<Table> emptyTables(const ExportOptions& options) {
  const Study none;
  std::vector<Table> tables = exportTables(none, options);
  for (const Column& column : databaseRunColumns()) tables[0].columns.push_back(column);
  tables.insert(tables.begin() + 1, scoresTable(none, options));
  tables.insert(tables.begin() + 3, keyEventsTable(none, options));
  return tables;
}

std::string runContent(const std::string& folder, const std::string& run) {
  std::string content;
  const std::size_t at = run.rfind(answerFileExtension);
  if (at == std::string::npos) return content;
  for (const std::string_view extension :
       {answerFileExtension, rawScoreFileExtension, normScoreFileExtension, timeFileExtension,
        journalFileExtension}) {
    const auto bytes = bytesOf(folder + "/" + siblingName(run, at, extension));
    content.append(extension);
    content += '\0';
    if (bytes) {
      content += std::to_string(bytes->size());
      content += '\0';
      content += *bytes;
    } else {
      content += "none";
      content += '\0';
    }
  }
  return content;
}

std::set<std::string> answerFilesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::size_t at = name.rfind(answerFileExtension);
    if (at != std::string::npos && at != 0) names.insert(name);
  }
  return names;
}
