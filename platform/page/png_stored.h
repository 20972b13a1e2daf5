// An indexed PNG encoder that needs no compression library: the image data
// goes into stored (uncompressed) deflate blocks. The files are larger than
// compressed ones but decode to the same pixels in any PNG reader. Used
// where libpng and zlib are not available (the browser build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/run/picture.h"

namespace platform {

// The checksums PNG and zlib streams carry.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, std::size_t count);  // start with 0
uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, std::size_t count);  // start with 1

// An 8-bit indexed PNG with a 256-entry palette, rows unfiltered.
std::vector<uint8_t> encode_png_stored(const Picture& picture);

}  // namespace platform
