/*
 * Lays help text out as lines of fixed-width characters, then paints such lines into an ARGB
 * image. The box builders work purely on strings: they wrap text, set keys and descriptions side
 * by side, and note which line each colour sample belongs to. render_overlay turns the result into
 * pixels, one glyph cell per byte. A swatch finds its line by index, so a line inserted above it
 * later would leave the colour beside the wrong text.
 */
#include "platform/window/overlay.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/machine/font.h"
#include "platform/run/window_keys.h"

namespace platform {

namespace {

constexpr uint32_t background = 0xD8101820u;  // mostly opaque, so text reads over any picture
constexpr uint32_t heading_colour = 0xFFFFE080u;
constexpr uint32_t text_colour = 0xFFE8E8E8u;
constexpr int margin = glyph_width / 2;

// Sets only the pixels whose bit is on, the top bit being the leftmost, so the background stays
// between the strokes. Nothing is clipped: the whole cell at x0, y0 must lie inside the image.
void draw_glyph(OverlayImage& image, int x0, int y0, uint8_t c, uint32_t colour) {
    const uint8_t* rows = font_glyph(c);
    for (int y = 0; y < glyph_height; ++y)
        for (int x = 0; x < glyph_width; ++x)
            if (rows[y] & (0x80u >> x)) image.argb[static_cast<std::size_t>(y0 + y) * image.width + x0 + x] = colour;
}

}  // namespace

// Gives at least one line, even for empty text, because the loop also runs when start equals the
// size; append_key_table counts on that when it takes text[0]. For the same reason a '\n' at the
// end yields an empty last line.
std::vector<std::string> wrap_lines(const std::string& text, std::size_t columns) {
    // With zero columns cut would be 0 and a long word would never get shorter.
    columns = std::max<std::size_t>(columns, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        while (rest.size() > columns) {
            // The search begins at index columns, one past the last character that fits, since a
            // space there is dropped anyway: "hello world" at 5 columns splits at index 5 into
            // "hello" and "world".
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

namespace {

// The keys padded to key_width and their text beside them, wrapped under
// its own column. A box too narrow for two columns (a window shrunk by
// hand) runs each entry on as "KEYS: what", its further lines indented.
void append_key_table(std::vector<std::string>& lines, KeyTable table, std::size_t key_width,
                      std::size_t columns, const std::string& program_name = "") {
    // The text column wraps at a reading width, however wide the window.
    constexpr std::size_t gap = 2, narrowest_text = 16, widest_text = 48;
    const bool beside = key_width + gap + narrowest_text <= columns;
    const std::size_t indent = beside ? key_width + gap : gap;
    // With keys 10 wide, two columns need 28 characters; at 40 the text gets 28, at 80 it stops at
    // 48. The subtractions are unsigned and rely on the callers having raised columns to at least
    // 8.
    const std::size_t text_width = beside ? std::min(widest_text, columns - indent) : columns - gap;
    for (const KeyHelp& key : table) {
        std::string keys = key.keys;
        // Pads as long as key_width covers the table's widest keys; longer ones would be cut short
        // here.
        if (beside) keys.resize(indent, ' ');
        else keys += ": ";
        const std::string does = with_program_name(key.does, program_name);
        std::vector<std::string> text = wrap_lines(beside ? does : keys + does, text_width);
        lines.push_back(beside ? keys + text[0] : text[0]);
        for (std::size_t i = 1; i < text.size(); ++i) lines.push_back(std::string(indent, ' ') + text[i]);
    }
}

std::size_t widest_keys(KeyTable table) {
    std::size_t widest = 0;
    for (const KeyHelp& key : table) widest = std::max(widest, std::string_view(key.keys).size());
    return widest;
}

}  // namespace

std::vector<std::string> help_box_lines(const std::string& program_name, KeyTable program_keys,
                                        std::size_t columns) {
    columns = std::max<std::size_t>(columns, 8);
    // One column for both tables, so the two read as one list.
    const std::size_t key_width = std::max(widest_keys(program_keys), widest_keys(window_key_table));
    std::vector<std::string> lines = wrap_lines(program_name + ": keys (F10 closes)", columns);
    append_key_table(lines, program_keys, key_width, columns);
    if (!program_keys.empty()) lines.push_back("");
    lines.push_back("Window keys:");
    append_key_table(lines, window_key_table, key_width, columns, program_name);
    return lines;
}

XrayHelp xray_help_box(KeyTable xray_keys, const std::vector<LegendEntry>& legend, std::size_t columns) {
    columns = std::max<std::size_t>(columns, 8);
    XrayHelp help;
    help.lines = wrap_lines("x-ray: keys (F10 closes)", columns);
    append_key_table(help.lines, xray_keys, widest_keys(xray_keys), columns);
    if (legend.empty()) return help;
    help.lines.push_back("");
    for (const std::string& line : wrap_lines("Colours: the stroke being drawn, and", columns))
        help.lines.push_back(line);
    std::size_t name_width = 0;
    for (const LegendEntry& entry : legend) name_width = std::max(name_width, std::string_view(entry.name).size());
    for (const LegendEntry& entry : legend) {
        OverlaySwatch swatch;
        // Taken before the entry's own lines are added, so a wrapped entry has its sample beside
        // its first line.
        swatch.row = help.lines.size();
        std::memcpy(swatch.rgb, entry.rgb, 3);
        help.swatches.push_back(swatch);
        std::string name = entry.name;
        name.resize(name_width + 2, ' ');
        // The three blank cells in front are where render_overlay paints the swatch, and the wrap
        // width gives them up in turn.
        for (const std::string& line : wrap_lines(name + entry.means, columns - 3)) help.lines.push_back("   " + line);
    }
    for (const std::string& line : wrap_lines("Dimmed: the picture before; full colour: drawn so far.", columns))
        help.lines.push_back(line);
    return help;
}

OverlayImage render_overlay(const std::vector<std::string>& lines, const std::vector<OverlaySwatch>& swatches) {
    OverlayImage image;
    std::size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    // Ten characters by two lines, with 8 x 16 glyphs and a margin of 4, make 88 x 40 pixels.
    image.width = static_cast<int>(widest) * glyph_width + 2 * margin;
    image.height = static_cast<int>(lines.size()) * glyph_height + 2 * margin;
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, background);
    // Only row 0 is bright: a heading that had to wrap goes on in the text colour.
    for (std::size_t row = 0; row < lines.size(); ++row)
        for (std::size_t col = 0; col < lines[row].size(); ++col)
            draw_glyph(image, margin + static_cast<int>(col) * glyph_width,
                       margin + static_cast<int>(row) * glyph_height, static_cast<uint8_t>(lines[row][col]),
                       row == 0 ? heading_colour : text_colour);
    for (const OverlaySwatch& swatch : swatches) {  // two cells wide, inset a little
        // A row past the last line would be written outside the image.
        if (swatch.row >= lines.size()) continue;
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(swatch.rgb[0]) << 16 |
                                static_cast<uint32_t>(swatch.rgb[1]) << 8 | swatch.rgb[2];
        const int x0 = margin + static_cast<int>(swatch.column) * glyph_width + 1;
        // A swatch in column 0 of row 3 covers x 5 to 18 and y 55 to 64, which leaves a gap
        // between the samples of neighbouring lines. The loop below clips it at the right edge,
        // for boxes narrower than a swatch.
        const int y0 = margin + static_cast<int>(swatch.row) * glyph_height + 3;
        for (int y = y0; y < y0 + glyph_height - 6; ++y)
            for (int x = x0; x < std::min(image.width, x0 + 2 * glyph_width - 2); ++x)
                image.argb[static_cast<std::size_t>(y) * image.width + x] = colour;
    }
    return image;
}

}  // namespace platform
