# ReadStat (Debian's libreadstat-dev, which has no pkg-config file): the imported target
# ReadStat::ReadStat and ReadStat_FOUND. Like every find module, it is skipped with
# -DCMAKE_DISABLE_FIND_PACKAGE_ReadStat=ON.
find_path(ReadStat_INCLUDE_DIR readstat.h)
find_library(ReadStat_LIBRARY readstat)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ReadStat REQUIRED_VARS ReadStat_LIBRARY ReadStat_INCLUDE_DIR)
if(ReadStat_FOUND AND NOT TARGET ReadStat::ReadStat)
  add_library(ReadStat::ReadStat UNKNOWN IMPORTED)
  set_target_properties(ReadStat::ReadStat PROPERTIES IMPORTED_LOCATION "${ReadStat_LIBRARY}"
                                                      INTERFACE_INCLUDE_DIRECTORIES
                                                      "${ReadStat_INCLUDE_DIR}")
endif()
