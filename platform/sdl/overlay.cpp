/*
 * Makes a box of text as an ARGB picture. Text is first broken into lines of limited width, then
 * the lines are drawn in the fixed-size font on a background just large enough for them, the first
 * line in the heading colour.
 */
#include "platform/sdl/overlay.h"

#include <algorithm>

#include "platform/font.h"

namespace platform {

namespace {

constexpr uint32_t background = 0xD8101820u;  // mostly opaque, so text reads over any picture
constexpr uint32_t heading_colour = 0xFFFFE080u;
constexpr uint32_t text_colour = 0xFFE8E8E8u;
constexpr int margin = glyph_width / 2;

// Sets only the glyph's own pixels, bit 0x80 being the leftmost, and checks no bounds: the image
// must already have room for the whole cell.
void draw_glyph(OverlayImage& image, int x0, int y0, uint8_t c, uint32_t colour) {
    const uint8_t* rows = font_glyph(c);
    for (int y = 0; y < glyph_height; ++y)
        for (int x = 0; x < glyph_width; ++x)
            if (rows[y] & (0x80u >> x)) image.argb[static_cast<std::size_t>(y0 + y) * image.width + x0 + x] = colour;
}

}  // namespace

std::vector<std::string> wrap_lines(const std::string& text, std::size_t columns) {
    // With 0 columns the loop below would cut nothing off and never end.
    columns = std::max<std::size_t>(columns, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Up to and including the size, so empty text gives one empty line and a final newline an
    // empty last one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        while (rest.size() > columns) {
            // A space just past the limit still counts: "hello world" at 5 columns cuts at 5 into
            // "hello" and "world", the space dropped.
            std::size_t cut = rest.rfind(' ', columns);
            if (cut == std::string::npos || cut == 0) cut = columns;  // one long word: cut it
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, rest[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(rest);
        start = end + 1;
    }
    return lines;
}

OverlayImage render_overlay(const std::vector<std::string>& lines) {
    OverlayImage image;
    std::size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    // Each byte takes one cell, here as in the drawing below.
    image.width = static_cast<int>(widest) * glyph_width + 2 * margin;
    image.height = static_cast<int>(lines.size()) * glyph_height + 2 * margin;
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, background);
    for (std::size_t row = 0; row < lines.size(); ++row)
        for (std::size_t col = 0; col < lines[row].size(); ++col)
            draw_glyph(image, margin + static_cast<int>(col) * glyph_width,
                       margin + static_cast<int>(row) * glyph_height, static_cast<uint8_t>(lines[row][col]),
                       row == 0 ? heading_colour : text_colour);
    return image;
}

}  // namespace platform
