# The desktop entry and the software centre's entry must pass their validators without a
# single error or warning. Usage:
#   cmake -DSOURCE_DIR=<repository> -P test_desktop_files.cmake
cmake_minimum_required(VERSION 3.25)
set(desktop_entry "${SOURCE_DIR}/resources/kestrama.desktop")
set(metainfo "${SOURCE_DIR}/resources/io.github.kestrama.Kestrama.metainfo.xml")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)

# desktop-file-validate exits with 0 after warnings: any output at all is a finding.
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop_entry}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate (${result}):\n${out}")
endif()

# --strict fails on infos too (a missing content rating is only one); pedantic notes pass.
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --no-color --strict "${metainfo}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR out MATCHES "(^|\n) *[EW]: ")
  message(FATAL_ERROR "appstreamcli validate (${result}):\n${out}")
endif()

# The entry starts the program on the PATH with the folders it is given.
file(STRINGS "${desktop_entry}" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=kestrama %F")
  message(FATAL_ERROR "desktop entry starts ${exec}")
endif()
