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

uint8_t cube_entry(int r, int g, int b) {
    auto level = [](int v) { return (v * 5 + 127) / 255; };
    return static_cast<uint8_t>(36 * level(r) + 6 * level(g) + level(b));
}

// The technique's marks: the floating horizon, the span limits.
constexpr uint8_t horizon_rgb[3] = {255, 255, 0};
constexpr uint8_t span_rgb[3] = {0, 255, 160};

void overlay_palette(uint8_t palette[256][3]) {
    std::memset(palette, 0, 256 * 3);
    for (int i = 0; i < 216; ++i) {
        palette[i][0] = static_cast<uint8_t>(i / 36 * 51);
        palette[i][1] = static_cast<uint8_t>(i / 6 % 6 * 51);
        palette[i][2] = static_cast<uint8_t>(i % 6 * 51);
    }
    for (int k = 0; k < stroke_kinds; ++k)
        std::memcpy(palette[xray_colour::kind_first + k], kind_rgb[k], 3);
    std::memcpy(palette[xray_colour::horizon_curve], horizon_rgb, 3);
    std::memcpy(palette[xray_colour::span_limit], span_rgb, 3);
    const uint8_t text[][3] = {{255, 255, 255}, {0, 0, 0}};
    for (int i = 0; i < 2; ++i) std::memcpy(palette[xray_colour::text + i], text[i], 3);
}

void put(Picture& out, int x, int y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < out.width && y < out.height)
        out.pixels[static_cast<std::size_t>(y) * out.width + x] = colour;
}

// Text with a one-pixel shadow, so that it reads over any picture.
void caption(Picture& out, int x, int y, const std::string& text) {
    for (int pass = 0; pass < 2; ++pass) {
        const int dx = pass == 0 ? 1 : 0;
        const uint8_t colour = pass == 0 ? xray_colour::text_shadow : xray_colour::text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const uint8_t* glyph = font_glyph(static_cast<uint8_t>(text[i]));
            for (int row = 0; row < glyph_height; ++row)
                for (int col = 0; col < glyph_width; ++col)
                    if (glyph[row] & (0x80 >> col))
                        put(out, x + static_cast<int>(8 * i) + col + dx, y + row + dx, colour);
        }
    }
}

}  // namespace

std::vector<XrayLegendEntry> xray_legend() {
    static const char* const words[stroke_kinds] = {
        "erase",        "clear", "relief", "horizon walk", "model", "fill", "overlay", "text", "pixels",
        "unmarked (drawn outside any marked call)"};
    std::vector<XrayLegendEntry> legend;
    auto add = [&legend](const char* what, const uint8_t (&rgb)[3]) {
        legend.push_back({what, {rgb[0], rgb[1], rgb[2]}});
    };
    for (int k = 0; k < stroke_kinds; ++k) add(words[k], kind_rgb[k]);
    add("the floating horizon (a curve)", horizon_rgb);
    add("span limits (a point at each end of a row)", span_rgb);
    return legend;
}

std::string describe_stroke(const StrokeLog& log, std::size_t n) {
    const std::vector<StrokeRecord>& strokes = log.strokes();
    char line[160];
    if (n == 0 || n > strokes.size()) {
        std::snprintf(line, sizeof line, "before stroke 1 of %zu", strokes.size());
        return line;
    }
    const StrokeRecord& r = strokes[n - 1];
    std::snprintf(line, sizeof line, "%zu/%zu %s (%d,%d)-(%d,%d) colour %08X mode %d: %zu bytes", n,
                  strokes.size(), stroke_kind_name(r.kind), r.x1, r.y1, r.x2, r.y2, r.colour, r.mode,
                  r.change_count);
    std::string text = line;
    if (r.kind == StrokeKind::text) text += " \"" + r.text + "\"";
    return text;
}

XrayPainter::XrayPainter(const StrokeLog& log, int page, const uint8_t (&dac)[256][3])
    : log_(log), page_(page) {
    std::memcpy(dac_, dac, sizeof dac_);
    for (int i = 0; i < 256; ++i) {
        full_[i] = cube_entry(dac[i][0], dac[i][1], dac[i][2]);
        dim_[i] = cube_entry(dac[i][0] / 3, dac[i][1] / 3, dac[i][2] / 3);
    }
    go_to(0);
}

void XrayPainter::go_to(std::size_t n) {
    if (n > strokes()) n = strokes();
    if (n < position_ || pixels_.empty()) {
        pixels_ = log_.before(page_);
        drawn_.assign(pixels_.size(), 0);
        position_ = 0;
    }
    while (position_ < n) apply(position_++);
}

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

void XrayPainter::page_picture(Picture& out) const {
    out.width = log_.width();
    out.height = log_.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                    pixels_.data() + static_cast<std::size_t>(y) * log_.pitch(), static_cast<std::size_t>(out.width));
    std::memcpy(out.palette, dac_, sizeof out.palette);
}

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
                const uint32_t offset = changes[i].offset;
                put(out, static_cast<int>(offset % log_.pitch()), static_cast<int>(offset / log_.pitch()), colour);
            }
        }
    }
    draw_state(out);
    draw_captions(out);
}

void XrayPainter::draw_state(Picture& out) const {
    if (position_ == 0 || log_.states().empty()) return;
    const std::size_t index = log_.strokes()[position_ - 1].state;
    if (index >= log_.states().size()) return;
    const TechniqueState& state = log_.states()[index];
    for (std::size_t x = 0; x < state.horizon_rows.size(); ++x)
        if (state.horizon_rows[x] >= 0) put(out, static_cast<int>(x), state.horizon_rows[x], xray_colour::horizon_curve);
    for (std::size_t y = 0; y < state.span_left.size() && y < state.span_right.size(); ++y)
        if (state.span_left[y] <= state.span_right[y]) {
            put(out, state.span_left[y], static_cast<int>(y), xray_colour::span_limit);
            put(out, state.span_right[y], static_cast<int>(y), xray_colour::span_limit);
        }
}

void XrayPainter::draw_captions(Picture& out) const {
    caption(out, 4, out.height - 36, describe_stroke(log_, position_));
    const StrokeRecord* r = position_ > 0 ? &log_.strokes()[position_ - 1] : nullptr;
    char line[160];
    int used = std::snprintf(line, sizeof line, "draw page %d  shown page %d", r ? r->draw_page : page_,
                             r ? r->shown_page : 1 - page_);
    if (r && r->state < log_.states().size()) {
        const TechniqueState& state = log_.states()[r->state];
        if (state.erase_list_used >= 0)
            std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), "  erase list %d/%d%s",
                          state.erase_list_used, state.erase_list_capacity,
                          state.erase_list_holds_page ? "" : " (lost track: erased by redrawing)");
    }
    caption(out, 4, out.height - 18, line);
}

}  // namespace platform
