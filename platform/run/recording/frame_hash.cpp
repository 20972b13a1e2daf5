// A four-lane multiply-rotate digest, 32 bytes a step. Each lane round is a
// bijection of the lane for a fixed input word and of the word for a fixed
// lane, so one differing word can never cancel out; the final mix spreads
// every lane over all 64 bits.
#include "platform/run/recording/frame_hash.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5ull;

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

uint64_t lane_round(uint64_t lane, uint64_t word) {
    return std::rotl(lane + word * prime2, 31) * prime1;
}

uint64_t merge(uint64_t hash, uint64_t lane) {
    return (hash ^ lane_round(0, lane)) * prime1 + prime4;
}

uint64_t final_mix(uint64_t h) {
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

}  // namespace

uint64_t hash_bytes(const uint8_t* bytes, std::size_t count, uint64_t seed) {
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + count;
    uint64_t h;
    if (count >= 32) {
        uint64_t lanes[4] = {seed + prime1 + prime2, seed + prime2, seed, seed - prime1};
        for (; end - p >= 32; p += 32)
            for (int i = 0; i < 4; ++i) lanes[i] = lane_round(lanes[i], load64(p + 8 * i));
        h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
        for (uint64_t lane : lanes) h = merge(h, lane);
    } else {
        h = seed + prime5;
    }
    h += static_cast<uint64_t>(count);
    for (; end - p >= 8; p += 8) h = std::rotl(h ^ lane_round(0, load64(p)), 27) * prime1 + prime4;
    for (; p < end; ++p) h = std::rotl(h ^ (*p * prime5), 11) * prime1;
    return final_mix(h);
}

uint64_t picture_hash(const Picture& picture) {
    uint8_t size[8];
    for (int i = 0; i < 4; ++i) {
        size[i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.width) >> (8 * i));
        size[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.height) >> (8 * i));
    }
    uint64_t h = hash_bytes(size, sizeof size, 0);
    h = hash_bytes(picture.pixels.data(), picture.pixels.size(), h);
    return hash_bytes(&picture.palette[0][0], sizeof picture.palette, h);
}

std::string hash_text(uint64_t hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return text;
}

bool parse_hash_text(std::string_view text, uint64_t& hash) {
    if (text.size() != 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    hash = value;
    return true;
}

}  // namespace platform
