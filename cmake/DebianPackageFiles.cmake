# Run by cpack after the build is installed into the package's folder and before the package
# is made: gzips the manual pages (gzip -n9, as Debian wants them, without a time stamp) and
# adds the Debian changelog, gzipped alike, and the lintian overrides; then gives every folder
# and every file added here the modes Debian wants, whatever the umask of the build.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "the package's folder is missing: ${root}")
endif()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -n9 -f "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}: ${status}")
  endif()
endforeach()

set(changelog "${root}/${CPACK_KVZ_DOCDIR}/changelog.Debian")
file(COPY_FILE "${CPACK_KVZ_CHANGELOG}" "${changelog}")
file(CHMOD "${changelog}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND gzip -n9 -f "${changelog}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${changelog}: ${status}")
endif()

set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_KVZ_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}")
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)

# The folders that the installation made on its way (usr/, usr/share/ ...) have the umask's
# modes; a package's folders are rwxr-xr-x.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry IN ITEMS "${root}" LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
