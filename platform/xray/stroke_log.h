// The drawing of one frame as a list of strokes, for the x-ray.
//
// A stroke is one drawing call: a kit call (clear, line, text, put_pixel)
// or one of a program's own rasterizer calls, marked at its call site with
// a Stroke scope (platform/machine/strokes.h). The log is the machine's
// draw observer while the x-ray looks: each outermost
// stroke compares the page it draws on before and after and keeps the
// bytes that changed; changes made between strokes become an "unmarked"
// stroke of their own, so replaying every stroke's bytes over the pages as
// they were when the log began always gives the pages as they are. The
// comparing happens here, never in the page view's stores: with no log
// attached a stroke costs one null test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/strokes.h"

namespace platform {

const char* stroke_kind_name(StrokeKind kind);

struct ByteChange {
    uint32_t offset;  // from the start of the page
    uint8_t value;    // the byte after the stroke
};

struct StrokeRecord {
    StrokeKind kind = StrokeKind::unmarked;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0;
    int32_t mode = 0;
    std::string text;     // a text stroke's string
    int page = 0;         // the page drawn on (the active page)
    int draw_page = 0, shown_page = 0;  // the machine's pages when the stroke ended
    std::size_t first_change = 0, change_count = 0;  // into StrokeLog::changes()
    std::size_t state = 0;  // index into StrokeLog::states(); states().size() when none
};

class StrokeLog : public DrawObserver {
  public:
    // Starts a log of what is drawn from now on: both pages are copied as
    // they stand (the "before" picture).
    void begin(const Machine& machine);
    // Ends it: a last look at both pages for changes after the last stroke.
    void end(const Machine& machine);
    bool logging() const { return logging_; }
    // Memory ran out while logging: the log was dropped.
    bool out_of_memory() const { return out_of_memory_; }

    void begin_stroke(const Machine& machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      uint32_t colour, int32_t mode, const char* text) override;
    void end_stroke(const Machine& machine) override;

    const std::vector<StrokeRecord>& strokes() const { return strokes_; }
    const std::vector<ByteChange>& changes() const { return changes_; }
    const std::vector<TechniqueState>& states() const { return states_; }
    // Page p as it was when the log began; page_size bytes.
    const std::vector<uint8_t>& before(int page) const { return before_[page]; }
    uint32_t page_size() const { return page_size_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pitch() const { return pitch_; }

    // Page p as it was after stroke n (n = 0: before any; n =
    // strokes().size(): as the log ended), into page (page_size bytes).
    void replay(int page, std::size_t n, std::vector<uint8_t>& out) const;

  private:
    // Records the changes to page p since the last look as a stroke.
    void take_changes(const Machine& machine, int page, StrokeRecord record);
    void open_stroke(const Machine& machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     uint32_t colour, int32_t mode, const char* text);
    void give_up();
    void read_state(const Machine& machine, StrokeRecord& record);
    void ensure_pages(const Machine& machine);
    void take_pixel(const Machine& machine);

    bool logging_ = false;
    bool out_of_memory_ = false;
    int depth_ = 0;
    StrokeRecord open_;
    bool reopened_ = false;  // open_ is the last pixel stroke, taken up again
    std::vector<uint8_t> current_[2];  // the pages at the last look
    std::vector<uint8_t> before_[2];
    uint32_t page_size_ = 0, pitch_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<StrokeRecord> strokes_;
    std::vector<ByteChange> changes_;
    std::vector<TechniqueState> states_;
    TechniqueState scratch_;
};

}  // namespace platform
