# Installs the build into a fresh prefix and checks that the programs and their manual pages
# are where users look for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(program kvz kvz-check kvz-recode kvz-export kvz-report)
  if(NOT EXISTS ${PREFIX}/${BINDIR}/${program} OR IS_DIRECTORY ${PREFIX}/${BINDIR}/${program})
    message(FATAL_ERROR "not installed: ${BINDIR}/${program}")
  endif()
  if(NOT EXISTS ${PREFIX}/${MANDIR}/man1/${program}.1)
    message(FATAL_ERROR "not installed: ${MANDIR}/man1/${program}.1")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
