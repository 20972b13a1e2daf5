// stored_zlib::deflate by stb_image_write's zlib compressor (Debian's
// libstb-dev), with nothing of stb_image_write but that used.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/page/zlib_stored.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
// stb's own code is not held to this build's warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace stored_zlib {

std::size_t deflate(const uint8_t* source, std::size_t size, uint8_t* out, std::size_t room) {
    if (size == 0 || size > INT_MAX) return 0;
    int packed_size = 0;
    // Quality 8 is what stb packs its PNGs with: longer hash chains pack a
    // state hardly smaller and take longer.
    unsigned char* packed =
        stbi_zlib_compress(const_cast<unsigned char*>(source), static_cast<int>(size), &packed_size, 8);
    if (packed == nullptr) return 0;
    const std::size_t fits = static_cast<std::size_t>(packed_size) <= room ? static_cast<std::size_t>(packed_size) : 0;
    if (fits != 0) std::memcpy(out, packed, fits);
    std::free(packed);
    return fits;
}

}  // namespace stored_zlib
