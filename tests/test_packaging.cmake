# Builds the Debian package of the build and checks its control data, its file list and
# that the program it installs starts. Usage:
#   cmake -DBUILD_DIR=<build> -DOUT_DIR=<scratch folder> -DCPACK=<cpack> -P test_packaging.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err WORKING_DIRECTORY "${BUILD_DIR}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_lines text what)
  foreach(pattern IN LISTS ARGN)
    if(NOT text MATCHES "(^|\n)${pattern}(\n|$)")
      message(FATAL_ERROR "${what} lacks a line like '${pattern}':\n${text}")
    endif()
  endforeach()
endfunction()

run(dpkg --print-architecture)
string(STRIP "${out}" arch)
run("${CPACK}" -G DEB -B "${OUT_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake")
set(deb "${OUT_DIR}/kestrama_2.5.3_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUT_DIR}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

# Control data: the libraries come from dpkg-shlibdeps, with versions.
run(dpkg-deb -I "${deb}")
expect_lines("${out}" "dpkg-deb -I"
  " Package: kestrama"
  " Version: 2\\.5\\.3"
  " Architecture: ${arch}"
  " Section: utils"
  " Maintainer: [^\n]+ <[^\n]+@[^\n]+>"
  " Description: Compare two folder trees and bring them into line"
  " Depends: [^\n]*libc6 \\(>= [^\n]*"
  " Depends: [^\n]*libqt6core6 \\(>= 6[^\n]*"
  " Depends: [^\n]*libqt6widgets6 \\(>= 6[^\n]*")

# Contents: everything below /usr, owned by root, in the places the desktop looks.
run(dpkg-deb -c "${deb}")
set(entry "[^\n]* root/root +[0-9]+ [-0-9]+ [:0-9]+ \\./usr/")
expect_lines("${out}" "dpkg-deb -c"
  "lrwxrwxrwx${entry}bin/kestrama -> \\.\\./lib/kestrama/kestrama"
  "-rwxr-xr-x${entry}lib/kestrama/kestrama"
  "-rw-r--r--${entry}lib/kestrama/hilfe\\.htm"
  "-rw-r--r--${entry}share/applications/kestrama\\.desktop"
  "-rw-r--r--${entry}share/icons/hicolor/256x256/apps/kestrama\\.png"
  "-rw-r--r--${entry}share/metainfo/io\\.github\\.kestrama\\.Kestrama\\.metainfo\\.xml")
string(REGEX MATCHALL "[^\n]+" listed "${out}")
foreach(line IN LISTS listed)
  if(NOT line MATCHES " root/root .* \\./(usr/.*)?$")
    message(FATAL_ERROR "unexpected entry in the package: ${line}")
  endif()
endforeach()

# Unpacked, the program starts through the link on the PATH, and the entries find each
# other (appstreamcli checks the metainfo against the desktop entry and icon beside it).
set(root "${OUT_DIR}/root")
run(dpkg-deb -x "${deb}" "${root}")
run("${root}/usr/bin/kestrama" --version)
if(NOT out STREQUAL "Kestrama 2.5.3\n")
  message(FATAL_ERROR "the packaged kestrama --version says: ${out}")
endif()
run(appstreamcli validate-tree --no-net --no-color --strict "${root}")

file(REMOVE_RECURSE "${OUT_DIR}")
