// stored_zlib::unpack by stb_image's inflate (Debian's libstb-dev), with
// nothing of stb_image but its zlib decoder used.
#include <climits>

#include "platform/page/zlib_stored.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_THREAD_LOCALS
#include <stb/stb_image.h>

namespace stored_zlib {

long unpack(const uint8_t* source, std::size_t size, uint8_t* out, std::size_t room) {
    if (size > INT_MAX || room > INT_MAX) return -1;
    return stbi_zlib_decode_buffer(reinterpret_cast<char*>(out), static_cast<int>(room),
                                   reinterpret_cast<const char*>(source), static_cast<int>(size));
}

}  // namespace stored_zlib
