# Warnings and Qt defines that every target of the project links.
add_library(kestrama_options INTERFACE)
target_compile_options(kestrama_options INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
target_compile_definitions(kestrama_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS
  # 64-bit file offsets on 32-bit systems too (platform/posix/large_files.h checks it), so that
  # no file of 2 GiB or more is lost from a scan.
  _FILE_OFFSET_BITS=64)
if(KESTRAMA_SANITIZE)
  target_compile_options(kestrama_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kestrama_options INTERFACE -fsanitize=address,undefined)
endif()
