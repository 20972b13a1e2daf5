// The browser build writes PNG files with the portable encoder.
#include "platform/run/png_file.h"
#include "platform/page/png_stored.h"

namespace platform {

bool write_png_file(std::FILE* file, const Picture& picture) {
    std::vector<uint8_t> bytes = encode_png_stored(picture);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace platform
