// PNG: signature, IHDR, PLTE, one IDAT holding a zlib stream of stored
// deflate blocks (at most 65535 bytes each), IEND.
#include "platform/page/png_stored.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Builds a complete PNG in memory from a palette picture without compressing anything.
// encode_png_stored writes the signature, then hands each chunk body to put_chunk, which frames it
// with a length and a CRC. The image body is made in two steps: scanlines flattens the rows, and
// zlib_stored cuts the result into blocks and adds the Adler-32. The CRC table is computed at
// compile time, so no set-up call has to come first.
constexpr std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // The polynomial is in bit-reversed form, so bits leave at the low end. For n = 128 seven
        // plain shifts give 1, and the eighth step gives 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crc_entries = crc_table();

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length. type_at is an index because the
    // inserts may move the vector's storage.
    put32(out, crc32_update(0, out.data() + type_at, out.size() - type_at));
}

// The raw image data: each row behind its filter byte (0, none).
std::vector<uint8_t> scanlines(const Picture& picture) {
    std::size_t width = static_cast<std::size_t>(picture.width);
    std::vector<uint8_t> raw;
    raw.reserve((width + 1) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        // Rows are read without gaps, so pixels must hold at least width * height bytes.
        const uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        raw.insert(raw.end(), row, row + width);
    }
    return raw;
}

std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    constexpr std::size_t block_limit = 65535;
    std::vector<uint8_t> z = {0x78, 0x01};  // deflate, 32K window, no dictionary; 0x7801 % 31 == 0
    std::size_t at = 0;
    // The body runs once even for empty input, since the stream needs a block marked last. 70000
    // bytes give a block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        std::size_t size = std::min(block_limit, raw.size() - at);
        bool last = at + size == raw.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        uint16_t len = static_cast<uint16_t>(size);
        uint16_t nlen = static_cast<uint16_t>(~len);
        z.insert(z.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
                           static_cast<uint8_t>(nlen >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    // The checksum is taken over the raw bytes, not the blocks, and goes high byte first, unlike
    // the block lengths.
    put32(z, adler32_update(1, raw.data(), raw.size()));
    return z;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, std::size_t count) {
    // Inverting on entry and exit lets a returned value be passed back in to continue over more
    // bytes.
    uint32_t c = ~crc;
    for (std::size_t i = 0; i < count; ++i) c = crc_entries[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, std::size_t count) {
    constexpr uint32_t base = 65521;
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
    while (count > 0) {
        std::size_t run = std::min<std::size_t>(count, 5552);
        count -= run;
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= base;
        b %= base;
    }
    return b << 16 | a;
}

std::vector<uint8_t> encode_png_stored(const Picture& picture) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(picture.width));
    put32(header, static_cast<uint32_t>(picture.height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "PLTE", std::vector<uint8_t>(&picture.palette[0][0], &picture.palette[0][0] + 256 * 3));
    put_chunk(out, "IDAT", zlib_stored(scanlines(picture)));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace platform
