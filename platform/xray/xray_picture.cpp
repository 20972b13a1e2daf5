// The x-ray's pictures: replayed page bytes, dimmed and highlighted.
#include "platform/xray/xray_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/machine/font.h"

namespace platform {

namespace {

// One colour per stroke kind, in StrokeKind's order.
constexpr uint8_t kind_rgb[stroke_kinds][3] = {
    {255, 64, 64},    // erase: red
    {160, 160, 160},  // clear: grey
    {64, 255, 64},    // relief: green
    {255, 160, 0},    // horizon: orange
    {80, 160, 255},   // model: blue
    {200, 120, 255},  // fill: violet
    {255, 255, 255},  // overlay: white
    {255, 255, 128},  // text: pale yellow
    {0, 255, 255},    // pixel: cyan
    {255, 0, 255},    // unmarked: magenta
};

// What each kind's colour marks, in StrokeKind's order.
constexpr const char* kind_means[stroke_kinds] = {
    "erasing what was drawn two frames ago",
    "clearing the page",
    "terrain lines",
    "terrain lines drawn against the horizon",
    "the model's edges",
    "area fills",
    "instruments and the kit's lines",
    "text",
    "single pixels",
    "changes outside any marked call",
};
// The captions' wording, indexed by StrokeKind like the tables above. A new kind needs an entry in
// each: a missing string would be a null pointer.
constexpr const char* kind_words[stroke_kinds] = {"erase",  "clear", "terrain line", "horizon line", "model edge",
                                                  "fill",   "overlay line", "text", "pixels", "unmarked change"};

// Rounds each channel to the nearest of six levels and packs them in base 6, giving 0 to 215.
// (255, 128, 0) has levels 5, 3 and 0, so its entry is 36 * 5 + 6 * 3 + 0 = 198.
uint8_t cube_entry(int r, int g, int b) {
    auto level = [](int v) { return (v * 5 + 127) / 255; };
    return static_cast<uint8_t>(36 * level(r) + 6 * level(g) + level(b));
}

// Entries 0 to 215 undo cube_entry: 198 gives back levels 5, 3, 0 and so (255, 153, 0). The stroke
// kinds' colours and four fixed ones go in afterwards at the xray_colour indexes.
void overlay_palette(uint8_t palette[256][3]) {
    std::memset(palette, 0, 256 * 3);
    for (int i = 0; i < 216; ++i) {
        palette[i][0] = static_cast<uint8_t>(i / 36 * 51);
        palette[i][1] = static_cast<uint8_t>(i / 6 % 6 * 51);
        palette[i][2] = static_cast<uint8_t>(i % 6 * 51);
    }
    for (int k = 0; k < stroke_kinds; ++k)
        std::memcpy(palette[xray_colour::kind_first + k], kind_rgb[k], 3);
    // Stored consecutively from horizon_curve, so the order matters. The first two are repeated in
    // xray_legend and must agree with it.
    const uint8_t own[][3] = {{255, 255, 0}, {0, 255, 160}, {255, 255, 255}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) std::memcpy(palette[xray_colour::horizon_curve + i], own[i], 3);
}

// Points outside the picture are dropped, so callers may pass curve rows, span limits and caption
// pixels without clipping them first.
void put(Picture& out, int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < out.width && y < out.height)
        out.pixels[static_cast<std::size_t>(y) * out.width + x] = colour;
}

// A box of the shadow's colour behind lines of text at x, y.
void caption_box(Picture& out, int x, int y, std::size_t columns, int lines) {
    // The padding also takes in what the line count leaves out: with two lines, the two-row gap
    // draw_captions puts between them and the shadow's extra row just fit.
    const int pad = 3;
    for (int row = y - pad; row < y + lines * glyph_height + pad; ++row)
        for (int col = x - pad; col < x + static_cast<int>(columns) * glyph_width + pad + 1; ++col)
            put(out, col, row, xray_colour::text_shadow);
}

// Text with a one-pixel shadow, so that it reads over any picture.
void caption(Picture& out, int x, int y, const std::string& text) {
    // The shadow goes first, shifted by dx both right and down, so that the text's own pixels win
    // where they overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const int dx = pass == 0 ? 1 : 0;
        const uint8_t colour = pass == 0 ? xray_colour::text_shadow : xray_colour::text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The cast keeps bytes above 127 from becoming negative where char is signed.
            const uint8_t* glyph = font_glyph(static_cast<uint8_t>(text[i]));
            for (int row = 0; row < glyph_height; ++row)
                for (int col = 0; col < glyph_width; ++col)
                    if (glyph[row] & (0x80 >> col))
                        put(out, x + static_cast<int>(8 * i) + col + dx, y + row + dx, colour);
        }
    }
}

}  // namespace

// Here n is the number of strokes already applied, so stroke n is record n - 1 and 0 means the
// untouched page.
std::string describe_stroke(const StrokeLog& log, std::size_t n) {
    const std::vector<StrokeRecord>& strokes = log.strokes();
    char line[200];
    if (n == 0 || n > strokes.size()) {
        std::snprintf(line, sizeof line, "before the first of %zu strokes", strokes.size());
        return line;
    }
    const StrokeRecord& r = strokes[n - 1];
    // For a run of put_pixel calls joined by the log, the end points are the first and the last
    // pixel, and the count covers the whole run.
    std::snprintf(line, sizeof line, "stroke %zu of %zu: %s, (%d,%d) to (%d,%d), %zu pixel%s changed", n,
                  strokes.size(), kind_words[static_cast<int>(r.kind)], r.x1, r.y1, r.x2, r.y2, r.change_count,
                  r.change_count == 1 ? "" : "s");
    // The stroke's string can have any length, so it is appended outside the fixed buffer.
    std::string text = line;
    if (r.kind == StrokeKind::text) text += " \"" + r.text + "\"";
    return text;
}

// Lists only the kinds that occur in the log, in StrokeKind's order, then the curve and span ends
// if at least one recorded state has them.
std::vector<LegendEntry> xray_legend(const StrokeLog& log) {
    bool used[stroke_kinds] = {};
    for (const StrokeRecord& r : log.strokes()) used[static_cast<int>(r.kind)] = true;
    std::vector<LegendEntry> legend;
    for (int k = 0; k < stroke_kinds; ++k)
        if (used[k])
            legend.push_back({{kind_rgb[k][0], kind_rgb[k][1], kind_rgb[k][2]},
                              stroke_kind_name(static_cast<StrokeKind>(k)), kind_means[k]});
    bool horizon = false, spans = false;
    for (const TechniqueState& state : log.states()) {
        horizon = horizon || !state.horizon_rows.empty();
        spans = spans || !state.span_left.empty();
    }
    if (horizon) legend.push_back({{255, 255, 0}, "curve", "the floating horizon: lines show only above it"});
    if (spans) legend.push_back({{0, 255, 160}, "span ends", "the aircraft's span limits on each row"});
    return legend;
}

// Takes the same 1-based n as describe_stroke. A stroke on the other page gives false however much
// it changed there.
bool stroke_changes_page(const StrokeLog& log, std::size_t n, int page) {
    if (n == 0 || n > log.strokes().size()) return false;
    const StrokeRecord& r = log.strokes()[n - 1];
    return r.page == page && r.change_count > 0;
}

XrayPainter::XrayPainter(const StrokeLog& log, int page, const uint8_t (&dac)[256][3])
    : log_(log), page_(page) {
    std::memcpy(dac_, dac, sizeof dac_);
    // Both tables map a page byte straight to a cube entry. Dimming divides by three before
    // rounding: a channel of 255 has level 5 in full_, but 85 and so level 2 in dim_.
    for (int i = 0; i < 256; ++i) {
        full_[i] = cube_entry(dac[i][0], dac[i][1], dac[i][2]);
        dim_[i] = cube_entry(dac[i][0] / 3, dac[i][1] / 3, dac[i][2] / 3);
    }
    // pixels_ is still empty here, which makes go_to load the starting page.
    go_to(0);
}

// Changes hold only the new values and cannot be undone, so going back starts again from the page
// before. From 5 to 7 only records 5 and 6 are applied; from 7 to 5 the page is reloaded and
// records 0 to 4 run again. An n past the end stops at the last stroke.
void XrayPainter::go_to(std::size_t n) {
    if (n > strokes()) n = strokes();
    if (n < position_ || pixels_.empty()) {
        pixels_ = log_.before(page_);
        drawn_.assign(pixels_.size(), 0);
        position_ = 0;
    }
    while (position_ < n) apply(position_++);
}

// Takes a 0-based record index. Strokes on the other page leave the pixels alone but still count
// in position_, which keeps numbering the same for both pages.
void XrayPainter::apply(std::size_t stroke) {
    const StrokeRecord& r = log_.strokes()[stroke];
    if (r.page != page_) return;
    // A clear covers the page, also where it stored what was there: the
    // picture before is gone from all of it.
    if (r.kind == StrokeKind::clear) std::fill(drawn_.begin(), drawn_.end(), uint8_t{1});
    const std::vector<ByteChange>& changes = log_.changes();
    for (std::size_t i = r.first_change; i < r.first_change + r.change_count; ++i) {
        pixels_[changes[i].offset] = changes[i].value;
        drawn_[changes[i].offset] = 1;
    }
}

// Rows are copied one by one because the page's rows are pitch bytes apart, while the picture's
// are packed at width. The palette is the one given to the constructor, so the colours are the
// program's own.
void XrayPainter::page_picture(Picture& out) const {
    out.width = log_.width();
    out.height = log_.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                    pixels_.data() + static_cast<std::size_t>(y) * log_.pitch(), static_cast<std::size_t>(out.width));
    std::memcpy(out.palette, dac_, sizeof out.palette);
}

// Builds the picture in layers, later ones covering earlier: the page, bright where drawn_ is set
// and dim elsewhere, then the latest stroke in its kind's colour, the technique's state, and the
// captions.
void XrayPainter::overlay_picture(Picture& out) const {
    out.width = log_.width();
    out.height = log_.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    overlay_palette(out.palette);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * log_.pitch() + x;
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = drawn_[at] ? full_[pixels_[at]] : dim_[pixels_[at]];
        }
    if (position_ > 0) {
        const StrokeRecord& r = log_.strokes()[position_ - 1];
        const uint8_t colour = static_cast<uint8_t>(xray_colour::kind_first + static_cast<int>(r.kind));
        if (r.page == page_) {
            const std::vector<ByteChange>& changes = log_.changes();
            for (std::size_t i = r.first_change; i < r.first_change + r.change_count; ++i) {
                // Splits the page offset back into a point: with a pitch of 320, offset 1290 is
                // column 10 of row 4. A column beyond the width is dropped by put.
                const uint32_t offset = changes[i].offset;
                put(out, static_cast<int>(offset % log_.pitch()), static_cast<int>(offset / log_.pitch()), colour);
            }
        }
    }
    draw_state(out);
    draw_captions(out);
}

// Marks the state recorded with the latest stroke, even when that stroke drew on the other page.
// Before the first stroke there is none to show.
void XrayPainter::draw_state(Picture& out) const {
    if (position_ == 0 || log_.states().empty()) return;
    const std::size_t index = log_.strokes()[position_ - 1].state;
    if (index >= log_.states().size()) return;
    const TechniqueState& state = log_.states()[index];
    // The vector has one row number per column; a negative one leaves its column unmarked.
    for (std::size_t x = 0; x < state.horizon_rows.size(); ++x)
        if (state.horizon_rows[x] >= 0) put(out, static_cast<int>(x), state.horizon_rows[x], xray_colour::horizon_curve);
    // Here the index is the row. A row whose left limit lies right of its right limit is empty and
    // gets no marks.
    for (std::size_t y = 0; y < state.span_left.size() && y < state.span_right.size(); ++y)
        if (state.span_left[y] <= state.span_right[y]) {
            put(out, state.span_left[y], static_cast<int>(y), xray_colour::span_limit);
            put(out, state.span_right[y], static_cast<int>(y), xray_colour::span_limit);
        }
}

void XrayPainter::draw_captions(Picture& out) const {
    const std::string first = describe_stroke(log_, position_);
    const StrokeRecord* r = position_ > 0 ? &log_.strokes()[position_ - 1] : nullptr;
    char line[200];
    // With no stroke applied there is no record to ask, so the painter's page is named as drawn on
    // and the other of the two as shown. The text is far shorter than the buffer, so used stays
    // below its size and room below cannot wrap.
    int used = std::snprintf(line, sizeof line, "drawing page %d while page %d is on the screen",
                             r ? r->draw_page : page_, r ? r->shown_page : 1 - page_);
    if (r && r->state < log_.states().size()) {
        const TechniqueState& state = log_.states()[r->state];
        const std::size_t room = sizeof line - static_cast<std::size_t>(used);
        // A negative erase_list_used adds nothing to the line.
        if (state.erase_list_used >= 0 && state.erase_list_holds_page)
            std::snprintf(line + used, room, "; erase list: %d of %d lines kept", state.erase_list_used,
                          state.erase_list_capacity);
        else if (state.erase_list_used >= 0)
            std::snprintf(line + used, room, "; erase list lost track: the page is erased by redrawing it");
    }
    const std::string second = line;
    const int x = 6, y = out.height - 40;
    // The box is as wide as the longer line and must be drawn before the text it backs.
    caption_box(out, x, y, std::max(first.size(), second.size()), 2);
    caption(out, x, y, first);
    caption(out, x, y + glyph_height + 2, second);
}

}  // namespace platform
