# The interface's English: translations/torvix_en.ts, compiled by lrelease into torvix_en.qm and
# built into the program as a resource (":/torvix/i18n/torvix_en.qm"). The Windows build is
# cross-compiled against a Qt without the linguist tools, so the host's lupdate and lrelease
# (Debian's qt6-l10n-tools, the same Qt version) are used for both builds.
find_program(TORVIX_LRELEASE NAMES lrelease-qt6 lrelease
  HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(TORVIX_LUPDATE NAMES lupdate-qt6 lupdate
  HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(TORVIX_TS_FILE ${PROJECT_SOURCE_DIR}/translations/torvix_en.ts)
set(TORVIX_QM_DIR ${CMAKE_BINARY_DIR}/i18n)
set(TORVIX_QM_FILE ${TORVIX_QM_DIR}/torvix_en.qm)
# The folders whose texts the user reads (the engine's words are made in src/table), and the
# program's name.
set(TORVIX_TRANSLATED_DIRS
  ${PROJECT_SOURCE_DIR}/src/app ${PROJECT_SOURCE_DIR}/src/table ${PROJECT_SOURCE_DIR}/src/update_ui
  ${PROJECT_SOURCE_DIR}/src/core/app_info.h)

# The catalogue compiled and built into `target` (rules for generated files belong to the folder
# of the target that uses them).
function(torvix_add_english_catalogue target)
  add_custom_command(OUTPUT ${TORVIX_QM_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TORVIX_QM_DIR}
    COMMAND ${TORVIX_LRELEASE} -silent ${TORVIX_TS_FILE} -qm ${TORVIX_QM_FILE}
    DEPENDS ${TORVIX_TS_FILE}
    COMMENT "Compiling the English catalogue")
  set_source_files_properties(${TORVIX_QM_FILE} PROPERTIES GENERATED TRUE)
  qt_add_resources(${target} "torvix_i18n" PREFIX "/torvix/i18n" BASE ${TORVIX_QM_DIR}
    FILES ${TORVIX_QM_FILE})
endfunction()

# `cmake --build <dir> --target update_translations`: the .ts brought up to date with the
# sources (new texts added unfinished, vanished ones dropped); the English is then written in it.
# No source locations, so the file changes only when a text does.
add_custom_target(update_translations
  COMMAND ${TORVIX_LUPDATE} -silent -I ${PROJECT_SOURCE_DIR}/src -locations none -no-obsolete -source-language zh_CN
          -target-language en ${TORVIX_TRANSLATED_DIRS} -ts ${TORVIX_TS_FILE}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Refreshing translations/torvix_en.ts from the sources")
