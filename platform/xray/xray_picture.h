// Pictures of a logged frame: the page as drawn after stroke n (through
// the DAC as it was at the show), and the same with the x-ray's overlays:
// the page before dimmed, what the strokes so far drew at full colour, the
// current stroke in its kind's colour, the technique's state (a horizon
// curve, span limits), and two lines of text naming the stroke and the
// pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run/picture.h"
#include "platform/xray/stroke_log.h"

namespace platform {

// The overlays' palette: the 6 x 6 x 6 cube in 0-215, then the x-ray's own.
namespace xray_colour {
inline constexpr uint8_t kind_first = 216;  // + StrokeKind
inline constexpr uint8_t horizon_curve = 230;
inline constexpr uint8_t span_limit = 231;
inline constexpr uint8_t text = 232;
inline constexpr uint8_t text_shadow = 233;
}  // namespace xray_colour

// What a line of text says about stroke n (1-based) of the log, in the
// words the README's x-ray section uses (the colour word and the mode are
// in strokes.txt).
std::string describe_stroke(const StrokeLog& log, std::size_t n);

// One colour of the overlays and what it marks, for a legend.
struct LegendEntry {
    uint8_t rgb[3];
    const char* name;   // "model"
    const char* means;  // "the model's edges"
};
// The colours the log's strokes and technique state show in, in
// StrokeKind's order and then the horizon curve and span limits.
std::vector<LegendEntry> xray_legend(const StrokeLog& log);

// Whether stroke n (1-based) changed a byte of the page the painter shows:
// an animation has nothing to show for one that did not.
bool stroke_changes_page(const StrokeLog& log, std::size_t n, int page);

// Steps through the log's strokes on one page, forward or back.
class XrayPainter {
  public:
    // page: the page shown at the end; dac: 8-bit red, green, blue.
    XrayPainter(const StrokeLog& log, int page, const uint8_t (&dac)[256][3]);

    std::size_t strokes() const { return log_.strokes().size(); }
    std::size_t position() const { return position_; }
    int page() const { return page_; }
    // After stroke n (0: before the first).
    void go_to(std::size_t n);

    // The page as drawn so far, in the program's colours.
    void page_picture(Picture& out) const;
    // The page with the overlays.
    void overlay_picture(Picture& out) const;

  private:
    void apply(std::size_t stroke);
    void draw_state(Picture& out) const;
    void draw_captions(Picture& out) const;

    const StrokeLog& log_;
    int page_;
    uint8_t dac_[256][3];
    uint8_t full_[256], dim_[256];  // program colour -> cube entry
    std::size_t position_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> drawn_;  // 1 where a stroke so far changed the byte
};

}  // namespace platform
