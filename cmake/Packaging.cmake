# The Debian package that `cpack` makes of everything the build installs (every tool's
# install() rules, the manual pages, the documentation below), in the form Debian's lintian
# accepts: dependencies computed from the binaries by dpkg-shlibdeps, stripped binaries,
# gzipped manual pages, a machine-readable copyright file and a Debian changelog.

# Who answers for the package: the one place that names the maintainer (control file,
# changelog and copyright take it from here).
set(KVZ_MAINTAINER "kvz maintainers <maintainers@users.noreply.c-seed-b1a82814.example>"
    CACHE STRING "Maintainer of the Debian package: name and e-mail address")
# The package's own revision of this version, and the date of its changelog entry.
set(KVZ_PACKAGE_RELEASE 1)
set(KVZ_PACKAGE_VERSION ${PROJECT_VERSION}-${KVZ_PACKAGE_RELEASE})
set(KVZ_RELEASE_DATE "Thu, 24 Dec 2026 00:00:00 +0000")

# The copyright file in Debian's machine-readable form, with the licence text of LICENSE
# (its permission notice and disclaimer, one blank-prefixed line each, "." for a blank line).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" notice)
string(SUBSTRING "${license}" ${notice} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(KVZ_LICENSE_TEXT " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)

# Documentation for every installation: the README, the copyright, and the demo
# questionnaire (the data files kvz reads, and their UTF-8 sources for editing).
install(FILES README.md ${CMAKE_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/demo/data/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/demo)
install(DIRECTORY examples/demo/source/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/demo-source)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvz)
set(CPACK_PACKAGE_CONTACT "${KVZ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVZ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KVZ_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Czech personality questionnaire at a text console")
# The long description, in lines of at most 80 characters as Debian's control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "kvz administers a Czech-language personality questionnaire to one respondent"
  "per run at an ordinary Linux terminal: registration, an instruction screen,"
  "three-choice items answered with one key and timed in whole seconds, 28 scales"
  "with norm scores, four one-line result files, a journal of every key and a"
  "profile screen."
  ""
  "Beside it come kvz-check, which shows what kvz will make of a questionnaire's"
  "data files; kvz-recode, which converts them between UTF-8 and the Kamenicky"
  "code page; kvz-export, which turns a study's result files into tables for R,"
  "SPSS, Stata, spreadsheets, SQLite and a PostgreSQL database that many stations"
  "share; kvz-report, which makes a printable profile of each run and an"
  "overview of a study; and kvz-build-norms, which builds a norms file from a"
  "study's runs. Manual pages describe the programs and every file format; a"
  "demo questionnaire is included.")
# The programs the tools work with: Chromium and poppler-utils for kvz-report's PDF, R and
# PSPP for kvz-export's loaders, the PostgreSQL client for the shared database.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium, poppler-utils, r-base-core, pspp, postgresql-client")
# Dependencies from the libraries the binaries link (dpkg-shlibdeps), not a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# After the installation into the package's folder: manual pages gzipped, the changelog and
# the lintian overrides added.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPackageFiles.cmake)
set(CPACK_KVZ_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides)
set(CPACK_KVZ_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_KVZ_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(CPack)
