// The one step of writing a PNG that depends on the encoder: the native
// build links libpng's (png_libpng.cpp); the browser build writes no PNG
// files (page/png_file_none.cpp), its page makes them.
#pragma once

#include <cstdio>

#include "platform/run/picture.h"

namespace platform {

// An 8-bit indexed PNG with a 256-entry palette into an open file; false
// when the encoder or the file failed.
bool write_png_file(std::FILE* file, const Picture& picture);

}  // namespace platform
