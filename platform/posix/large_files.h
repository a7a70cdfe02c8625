#pragma once

#include <sys/types.h>

// Files of 2 GiB and more are everyday files. With 32-bit file offsets (a 32-bit system
// without _FILE_OFFSET_BITS=64, which cmake/ProjectOptions.cmake sets for every target)
// stat fails on them with EOVERFLOW, so a scan would leave them out of the list without a
// word, and the comparison could not measure them. Every file of the file layer includes
// this, so that such a build fails here instead.
static_assert(sizeof(off_t) == 8,
              "file offsets must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
