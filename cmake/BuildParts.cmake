# Which parts of kvz this machine can build. kvz itself needs only GNU Nettle; each tool and
# output needs its own library, and where one is missing what needs it is left out with one
# configure message naming the Debian package (scripts/packages lists them all). With
# KVZ_REQUIRE_ALL on, every such message is an error instead: the test and package builds set
# it, so that no test and no package silently lacks a part.

option(KVZ_REQUIRE_ALL "Stop when a library is missing instead of leaving out what needs it" OFF)

# Says what is left out and why; an error under KVZ_REQUIRE_ALL.
function(kvz_leave_out text)
  if(KVZ_REQUIRE_ALL)
    message(FATAL_ERROR "${text} (KVZ_REQUIRE_ALL is on: every part must be built)")
  endif()
  message(NOTICE "${text}")
endfunction()

# A library found through pkg-config as the imported target PkgConfig::PREFIX; PREFIX_FOUND
# tells whether it is there.
macro(kvz_find_pkg_config prefix module)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
endmacro()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install Debian's pkg-config")
endif()
kvz_find_pkg_config(NETTLE nettle)
if(NOT NETTLE_FOUND)
  message(FATAL_ERROR "kvz: GNU Nettle (pkg-config nettle) not found: install Debian's nettle-dev")
endif()

# The tools' libraries. ReadStat has no pkg-config file; its find module is cmake/FindReadStat.
kvz_find_pkg_config(SODIUM libsodium)
kvz_find_pkg_config(SQLITE3 sqlite3)
kvz_find_pkg_config(LIBPQ libpq)
kvz_find_pkg_config(MINIZIP minizip)
kvz_find_pkg_config(ZLIB zlib)
kvz_find_pkg_config(QPDF libqpdf)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
find_package(ReadStat QUIET)

# What is built of the tools beside kvz-check and kvz-recode, which need nothing more.
set(KVZ_BUILD_STUDY ${SODIUM_FOUND})
if(NOT SODIUM_FOUND)
  kvz_leave_out("kvz-export, kvz-report: libsodium-dev not found: they are not built")
endif()
set(KVZ_BUILD_EXPORT OFF)
if(NOT SQLITE3_FOUND)
  kvz_leave_out("kvz-export: libsqlite3-dev not found: kvz-export is not built")
elseif(SODIUM_FOUND)
  set(KVZ_BUILD_EXPORT ON)
endif()
set(KVZ_BUILD_REPORT OFF)
if(NOT QPDF_FOUND)
  kvz_leave_out("kvz-report: libqpdf-dev not found: kvz-report is not built")
elseif(SODIUM_FOUND)
  set(KVZ_BUILD_REPORT ON)
endif()
# The outputs of kvz-export with a library of their own: the text of each is the one line that
# kvz-export says when it is asked for one that is not built.
set(KVZ_EXPORT_WITHOUT_POSTGRESQL "")
set(KVZ_EXPORT_WITHOUT_READSTAT "")
set(KVZ_EXPORT_WITHOUT_WORKBOOK "")
if(NOT LIBPQ_FOUND)
  kvz_leave_out("kvz-export: libpq-dev not found: --postgresql is not built")
  set(KVZ_EXPORT_WITHOUT_POSTGRESQL "built without libpq: install libpq-dev and build again")
endif()
if(NOT ReadStat_FOUND)
  kvz_leave_out("kvz-export: libreadstat-dev not found: --sav and --dta are not built")
  set(KVZ_EXPORT_WITHOUT_READSTAT "built without ReadStat: install libreadstat-dev and build again")
endif()
# The workbook's zip container through minizip, its deflating through zlib (which
# libminizip-dev brings).
set(KVZ_BUILD_WORKBOOK OFF)
if(MINIZIP_FOUND AND ZLIB_FOUND)
  set(KVZ_BUILD_WORKBOOK ON)
else()
  kvz_leave_out("kvz-export: libminizip-dev not found: --xlsx is not built")
  set(KVZ_EXPORT_WITHOUT_WORKBOOK "built without minizip: install libminizip-dev and build again")
endif()
