# The message catalogues (po/LANG.po) compiled with GNU gettext's msgfmt into
# locale/LANG/LC_MESSAGES/kvz.mo: installed under share/locale, and copied into a "locale"
# folder beside every program built, which a program run from its build folder reads.

find_program(KVZ_MSGFMT msgfmt)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS KVZ_LANGUAGES REGEX "^[^#]")
set(KVZ_CATALOGUES "")
if(NOT KVZ_MSGFMT)
  kvz_leave_out("messages: gettext's msgfmt not found (install gettext): the programs speak English only")
else()
  foreach(language IN LISTS KVZ_LANGUAGES)
    set(catalogue ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/kvz.mo)
    add_custom_command(
      OUTPUT ${catalogue}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES
      COMMAND ${KVZ_MSGFMT} --check --output-file=${catalogue} ${CMAKE_SOURCE_DIR}/po/${language}.po
      DEPENDS ${CMAKE_SOURCE_DIR}/po/${language}.po
      COMMENT "Compiling the ${language} message catalogue")
    list(APPEND KVZ_CATALOGUES ${catalogue})
    install(FILES ${catalogue} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
endif()
add_custom_target(kvz-catalogues ALL DEPENDS ${KVZ_CATALOGUES})

# Copies the catalogues beside a program, for its runs from the build folder: again whenever
# a catalogue changes, whether or not the program is linked anew.
function(kvz_messages_beside target)
  add_dependencies(${target} kvz-catalogues)
  if(NOT KVZ_MSGFMT)
    return()
  endif()
  set(copies "")
  foreach(language IN LISTS KVZ_LANGUAGES)
    set(copy $<TARGET_FILE_DIR:${target}>/locale/${language}/LC_MESSAGES/kvz.mo)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-${language}.copied
      COMMAND ${CMAKE_COMMAND} -E copy_if_different
              ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/kvz.mo ${copy}
      COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/${target}-${language}.copied
      DEPENDS ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/kvz.mo
      COMMENT "Placing the ${language} message catalogue beside ${target}")
    list(APPEND copies ${CMAKE_CURRENT_BINARY_DIR}/${target}-${language}.copied)
  endforeach()
  add_custom_target(${target}-catalogue-copies ALL DEPENDS ${copies})
  add_dependencies(${target}-catalogue-copies kvz-catalogues)
  add_dependencies(${target} ${target}-catalogue-copies)
endfunction()
