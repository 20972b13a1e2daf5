// The hash a recording keeps of every shown frame: a 64-bit digest of the
// picture exactly as it was on the screen, the mode's size, every visible
// page byte and the DAC expanded to 8 bits per component. Two frames with
// the same hash showed the same picture; a single changed byte always
// changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/run/picture.h"

namespace platform {

// A digest of bytes; the same on every host (words are read little-endian).
uint64_t hash_bytes(const uint8_t* bytes, std::size_t count, uint64_t seed);

// The digest of a picture: size, pixels, palette.
uint64_t picture_hash(const Picture& picture);

// Sixteen lower-case hex digits, and back; false for anything else.
std::string hash_text(uint64_t hash);
bool parse_hash_text(std::string_view text, uint64_t& hash);

}  // namespace platform
