// PostgresqlExport of a kvz-export built without libpq: kvz-export refuses --postgresql before
// any work (built_outputs.h), so this only keeps the program whole.
#include <memory>
#include <string>

#include "built_outputs.h"
#include "postgresql_export.h"

namespace {

std::unique_ptr<DatabaseDialect> unbuiltDialect() {
  throw PostgresqlError(std::string(withoutPostgresql), "", true);
}

}  // namespace

PostgresqlExport::PostgresqlExport(const std::string&, const ExportOptions& options,
                                   const Pseudonyms* pseudonyms)
    : DatabaseExport(unbuiltDialect(), options, pseudonyms) {}
