// Converts a console font (PSF version 1 or 2, gzip-compressed or not) of
// 8 x 16 glyphs into the kit's glyph table, a C++ source file indexed by
// the PC's character codes (code page 437).
//
// Console fonts order their glyphs their own way and map them to Unicode
// in a table after the bitmaps; each character code is looked up through
// that table. A code the font has no glyph for gets the font's replacement
// glyph (U+FFFD) if it has one, else a blank.
//
//   psf_to_glyphs FONT.psf[.gz] OUTPUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Code page 437 in Unicode, codes 0x00-0xFF (0x00 is drawn blank).
const char* const cp437 =
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::vector<uint32_t> decode_utf8(const std::string& text) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

bool read_gzip(const char* path, std::vector<uint8_t>& data) {
    gzFile file = gzopen(path, "rb");  // reads plain files unchanged too
    if (file == nullptr) return false;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    bool ok = n == 0;
    gzclose(file);
    return ok;
}

struct Font {
    uint32_t glyph_count = 0, glyph_bytes = 0, height = 0, width = 0;
    std::size_t bitmaps = 0;             // offset of glyph 0 in the file
    std::map<uint32_t, uint32_t> glyph_of;  // Unicode -> glyph number
};

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Version 1: 16-bit Unicode values per glyph, 0xFFFF ends a glyph's list,
// 0xFFFE starts a sequence (skipped).
void read_psf1_table(const std::vector<uint8_t>& d, Font& font) {
    std::size_t at = font.bitmaps + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes;
    bool in_sequence = false;
    for (uint32_t glyph = 0; glyph < font.glyph_count && at + 1 < d.size(); at += 2) {
        uint32_t value = d[at] | (d[at + 1] << 8);
        if (value == 0xFFFF) { ++glyph; in_sequence = false; }
        else if (value == 0xFFFE) in_sequence = true;
        else if (!in_sequence) font.glyph_of.emplace(value, glyph);
    }
}

// Version 2: UTF-8 per glyph, 0xFF ends a glyph's list, 0xFE starts a sequence.
void read_psf2_table(const std::vector<uint8_t>& d, Font& font) {
    std::size_t at = font.bitmaps + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes;
    uint32_t glyph = 0;
    std::string pending;
    bool in_sequence = false;
    auto flush = [&] {
        if (!in_sequence)
            for (uint32_t cp : decode_utf8(pending)) font.glyph_of.emplace(cp, glyph);
        pending.clear();
    };
    for (; glyph < font.glyph_count && at < d.size(); ++at) {
        uint8_t b = d[at];
        if (b == 0xFF) { flush(); in_sequence = false; ++glyph; }
        else if (b == 0xFE) { flush(); in_sequence = true; }
        else pending.push_back(static_cast<char>(b));
    }
}

std::string read_font(const std::vector<uint8_t>& d, Font& font) {
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        font.glyph_count = (d[2] & 0x01) ? 512 : 256;
        font.glyph_bytes = font.height = d[3];
        font.width = 8;
        font.bitmaps = 4;
        if (d.size() < font.bitmaps + font.glyph_count * font.glyph_bytes) return "file too short";
        if (d[2] & 0x02) read_psf1_table(d, font);
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        font.bitmaps = le32(d, 8);
        bool has_table = le32(d, 12) & 1;
        font.glyph_count = le32(d, 16);
        font.glyph_bytes = le32(d, 20);
        font.height = le32(d, 24);
        font.width = le32(d, 28);
        if (d.size() < font.bitmaps + static_cast<std::size_t>(font.glyph_count) * font.glyph_bytes)
            return "file too short";
        if (has_table) read_psf2_table(d, font);
    } else {
        return "not a PSF console font";
    }
    if (font.width != 8 || font.height != 16 || font.glyph_bytes != 16) return "glyphs are not 8 x 16";
    if (font.glyph_of.empty())  // no table: the glyphs are in code page order already
        for (uint32_t i = 0; i < 256 && i < font.glyph_count; ++i) font.glyph_of.emplace(decode_utf8(cp437)[i], i);
    return {};
}

void write_table(std::FILE* out, const std::vector<uint8_t>& d, const Font& font, const char* source) {
    std::vector<uint32_t> codes = decode_utf8(cp437);
    auto replacement = font.glyph_of.find(0xFFFD);
    std::fprintf(out, "// Generated at build time from %s; do not edit.\n", source);
    std::fprintf(out, "#include \"platform/machine/font.h\"\n\nnamespace platform {\n\nnamespace {\n\n");
    std::fprintf(out, "const uint8_t glyphs[256][16] = {\n");
    for (int c = 0; c < 256; ++c) {
        auto found = font.glyph_of.find(codes[c]);
        if (found == font.glyph_of.end()) found = replacement;
        std::fprintf(out, "    {");
        for (int row = 0; row < 16; ++row) {
            uint8_t bits = 0;
            if (c != 0 && found != font.glyph_of.end())
                bits = d[font.bitmaps + static_cast<std::size_t>(found->second) * font.glyph_bytes + row];
            std::fprintf(out, "0x%02X%s", bits, row < 15 ? ", " : "");
        }
        std::fprintf(out, "},  // 0x%02X\n", c);
    }
    std::fprintf(out, "};\n\n}  // namespace\n\n");
    std::fprintf(out, "const uint8_t* font_glyph(uint8_t c) { return glyphs[c]; }\n\n}  // namespace platform\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf_to_glyphs FONT.psf[.gz] OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_gzip(argv[1], data)) {
        std::fprintf(stderr, "psf_to_glyphs: cannot read %s\n", argv[1]);
        return 1;
    }
    Font font;
    std::string error = read_font(data, font);
    if (!error.empty()) {
        std::fprintf(stderr, "psf_to_glyphs: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Written under a temporary name, so a failed run leaves no half table.
    std::string temp = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "psf_to_glyphs: cannot write %s\n", argv[2]);
        return 1;
    }
    write_table(out, data, font, argv[1]);
    if (std::fclose(out) != 0 || std::rename(temp.c_str(), argv[2]) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "psf_to_glyphs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
