# One static library per folder (a floor), linking only the floors below it.
#
# Includes are written from the repository's root ("list/comparison_list.h"), yet the root is
# no include path: each floor gets a folder of its own in the build tree that holds, under
# its folder's name, links to that folder's headers and nothing else. A header of a floor
# that is not linked is thus not found, and an include that climbs a floor fails the build.
# Links to the headers rather than to the folder, so that platform/ does not reach into
# platform/posix/ through its own link. A header added or taken away re-runs cmake by itself.
#
#   kestrama_floor(<target> [BELOW <libraries>...] SOURCES <files>...)
function(kestrama_floor target)
  cmake_parse_arguments(PARSE_ARGV 1 floor "" "" "BELOW;SOURCES")
  add_library(${target} STATIC ${floor_SOURCES})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/floors/${target})
  # Made anew at every run, so that a header moved elsewhere leaves no link behind.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC kestrama_options ${floor_BELOW})
endfunction()
