// The hash a recording keeps of every shown frame: a 64-bit digest of the
// picture exactly as it was on the screen, the mode's size, every visible
// page byte and the DAC expanded to 8 bits per component. Two frames with
// the same hash showed the same picture; a single changed byte always
// changes it. Two digests: XXH64, which every recording without a hash
// line holds, and XXH3, three to four times faster, which recordings name
// with "#@ hash xxh3".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/run/picture.h"

namespace platform {

enum class HashKind : uint8_t { xxh64, xxh3 };
// "xxh64", "xxh3", and back; false for anything else.
const char* hash_kind_name(HashKind kind);
bool parse_hash_kind(std::string_view text, HashKind& kind);

// A digest of bytes; the same on every host.
uint64_t hash_bytes(const uint8_t* bytes, std::size_t count, uint64_t seed, HashKind kind = HashKind::xxh64);

// The digest of a picture: size, pixels, palette, each seeded with the one before.
uint64_t picture_hash(const Picture& picture, HashKind kind = HashKind::xxh64);
// picture_hash(capture_screen(machine), kind), without the copy.
uint64_t screen_hash(const Machine& machine, HashKind kind = HashKind::xxh64);

// Sixteen lower-case hex digits, and back; false for anything else.
std::string hash_text(uint64_t hash);
bool parse_hash_text(std::string_view text, uint64_t& hash);

}  // namespace platform
