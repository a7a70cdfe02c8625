# Installs the build into a fresh prefix and checks where everything lands.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P test_shell_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

function(expect_file path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "missing: ${path}")
  endif()
endfunction()

expect_file("${BUILD_DIR}/hilfe.htm")
expect_file("${PREFIX}/lib/kestrama/kestrama")
expect_file("${PREFIX}/lib/kestrama/hilfe.htm")
expect_file("${PREFIX}/share/applications/kestrama.desktop")
expect_file("${PREFIX}/share/icons/hicolor/256x256/apps/kestrama.png")
expect_file("${PREFIX}/share/metainfo/io.github.kestrama.Kestrama.metainfo.xml")

# The link in bin must be relative, so that a staged or moved tree still works, and the
# program's own directory (through the link) must hold the help page.
if(NOT IS_SYMLINK "${PREFIX}/bin/kestrama")
  message(FATAL_ERROR "${PREFIX}/bin/kestrama is no symbolic link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/kestrama" target)
if(NOT target STREQUAL "../lib/kestrama/kestrama")
  message(FATAL_ERROR "bin/kestrama points to ${target}")
endif()
file(REAL_PATH "${PREFIX}/bin/kestrama" resolved)
file(REAL_PATH "${PREFIX}/lib/kestrama/kestrama" expected)
if(NOT resolved STREQUAL expected)
  message(FATAL_ERROR "bin/kestrama resolves to ${resolved}")
endif()

# The manifest names the link too, so that removing what it lists removes everything.
file(STRINGS "${BUILD_DIR}/install_manifest.txt" manifest)
if(NOT "${PREFIX}/bin/kestrama" IN_LIST manifest)
  message(FATAL_ERROR "the install manifest lacks the link: ${manifest}")
endif()

file(STRINGS "${PREFIX}/share/applications/kestrama.desktop" exec REGEX "^(Exec|Icon)=")
if(NOT exec STREQUAL "Exec=kestrama %F;Icon=kestrama")
  message(FATAL_ERROR "desktop entry starts or shows the wrong thing: ${exec}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
