// writeWorkbook of a kvz-export built without minizip: kvz-export refuses --xlsx before
// any work (built_outputs.h), so this only keeps the program whole.
#include "built_outputs.h"
#include "workbook.h"

std::string writeWorkbook(const std::vector<const Table*>&, const std::filesystem::path& file,
                          std::size_t) {
  return file.string() + ": " + std::string(withoutWorkbook);
}

std::string writeWorkbook(const std::vector<SpooledTable*>&, const std::filesystem::path& file) {
  return file.string() + ": " + std::string(withoutWorkbook);
}
