// draw_line: recording, ordering, the 16.16 slope, clipping against the
// page's sides (right bound 796) and rows, the left-edge run, and one row
// loop per DrawMode. All stores go through the draw page's PageView, so a
// group that rounding puts past the page's first or last byte loses only
// the bytes outside.
#include "brenna/raster.h"

#include <algorithm>
#include <utility>

namespace brenna {

namespace {

constexpr uint32_t row_stride = 800;  // row stepping assumes the 800-byte line

struct Segment {
    int64_t x1, y1, x2, y2;
};

// A clipped segment, ready for the row walk.
struct Walk {
    uint32_t first_row;  // 0-599
    uint32_t column;     // of the first row; kept modulo 2^32, as an address is
    int32_t rows;        // n, at least 2
    uint32_t advance;    // A = 800 + floor(step / 65536), modulo 2^32
    uint16_t fraction;   // F = step mod 65536

    // A and F side by side, as the cursor adds them.
    uint64_t row_step() const { return (uint64_t{advance} << 16) | fraction; }
};

// The address of the current row: the fraction's carry moves it one column.
// The offset sits above a 16-bit accumulator in one word, so a single add
// a row carries the fraction into the offset, and the rows' stores wait on
// one add each instead of a chain of three.
struct RowCursor {
    uint64_t position;

    explicit RowCursor(uint32_t first_offset) : position(uint64_t{first_offset} << 16) {}
    uint32_t offset() const { return static_cast<uint32_t>(position >> 16); }
    void next(const Walk& walk) { position += walk.row_step(); }
};

// Truncating division, in 32 bits when both operands fit (nearly always,
// and several times cheaper), else in 64.
int64_t divide(int64_t n, int64_t d) {
    if (n == static_cast<int32_t>(n) && d == static_cast<int32_t>(d) && !(n == INT32_MIN && d == -1))
        return static_cast<int32_t>(n) / static_cast<int32_t>(d);
    return n / d;
}

// Columns per row as signed 16.16, from the upper end to the lower end. The
// +1 biases every slope slightly to the right, as the walk always has.
int64_t slope_16_16(const Segment& s) {
    int64_t rows = s.y2 - s.y1 + 1;
    return divide((s.x2 - s.x1) * 65536, rows) + 1;
}

// The clipping divides by the slope. A slope of exactly 0 comes only from a
// tiny leftward lean (the +1 above cancelled -1), so it divides as -1, the
// nearest slope that leans the same way, instead of faulting.
int64_t clip_divisor(int64_t step) { return step != 0 ? step : -1; }

void store_run(Raster& raster, platform::PageView page, int64_t first, int64_t last, uint32_t colour) {
    const uint32_t pitch = raster.frame.bytes_per_scan_line;
    for (int64_t row = first; row <= last; ++row) page.store32(static_cast<uint32_t>(row) * pitch + 1, colour);
}

// The pending run's rows up to `through` go on the page now; the rest wait.
void store_pending_rows(Raster& raster, platform::PageView page, int64_t through) {
    PendingRun& pending = raster.pending_run;
    if (pending.first > pending.last || pending.first > through) return;
    store_run(raster, page, pending.first, std::min(pending.last, through), pending.colour);
    pending.first = through + 1;
}

// A new run: the rows it shares with the pending one are the new run's; the
// pending one's other rows go on the page now (nothing has touched them
// since it was made, so storing them now is storing them then).
void defer_run(Raster& raster, platform::PageView page, int64_t first, int64_t last, uint32_t colour) {
    PendingRun& pending = raster.pending_run;
    if (pending.first <= pending.last) {
        store_run(raster, page, pending.first, std::min(pending.last, first - 1), pending.colour);
        store_run(raster, page, std::max(pending.first, last + 1), pending.last, pending.colour);
    }
    pending = {first, last, colour};
}

// The part of a line that leaves the page through the left edge going down
// becomes a vertical run at pixels 1-4, whatever the mode. Runs wait only
// where rows are 800 bytes apart in every mode.
void left_edge_run(Raster& raster, platform::PageView page, int64_t t, int64_t y1, int64_t y2,
                   uint32_t colour) {
    const int64_t e = std::min<int64_t>(y2, screen_height - 1);
    if (!(t < e && y1 > 0)) return;
    if (raster.defer_runs && raster.frame.bytes_per_scan_line == row_stride)
        defer_run(raster, page, std::max<int64_t>(t, 0), e, colour);
    else
        store_run(raster, page, std::max<int64_t>(t, 0), e, colour);
}

// Before a walk that may come within a few pixels of the left edge (its
// groups, or what it reads, could meet pixels 1-4), the pending run's rows
// down to just below the walk are stored. A mode 7 group moved to the
// model's right end only ever moves right.
void store_pending_rows_under(Raster& raster, platform::PageView page, const Segment& s, const Walk& walk) {
    constexpr int64_t near_left_edge = 8;  // columns; the walk's rounding moves a group by one at most
    if (std::min(s.x1, s.x2) > near_left_edge) return;
    store_pending_rows(raster, page, int64_t{walk.first_row} + walk.rows + 1);
}

// Right side first, then the left side; each end slides along the line.
void clip_horizontally(Raster& raster, platform::PageView page, Segment& s, int64_t step,
                       uint32_t colour) {
    const int64_t divisor = clip_divisor(step);
    if (s.x1 > right_bound) {
        s.y1 -= divide((s.x1 - right_bound) * 65536, divisor);
        s.x1 = right_bound;
    }
    if (s.x2 > right_bound) {
        s.y2 -= divide((s.x2 - right_bound) * 65536, divisor);
        s.x2 = right_bound;
    }
    if (s.x1 < 0) {
        s.y1 -= divide(s.x1 * 65536, divisor);
        s.x1 = 0;
    }
    if (s.x2 < 0) {
        int64_t t = s.y2 - divide(s.x2 * 65536, divisor);
        s.x2 = 0;
        left_edge_run(raster, page, t, s.y1, s.y2, colour);
        s.y2 = t;
    }
}

// false when no row is left to store. A segment on a single row stores nothing.
bool clip_vertically(Segment& s, int64_t step, Walk& walk) {
    if (s.y1 >= screen_height) return false;
    if (s.y2 >= screen_height) s.y2 = screen_height - 1;
    // Nothing is stored when y2 < 0, whatever y1 becomes: testing it first
    // keeps the product below bounded by the segment's own extent.
    if (s.y2 < 0) return false;
    uint32_t column = static_cast<uint32_t>(s.x1);
    if (s.y1 < 0) {
        // floor(-y1 * step / 65536); 128 bits because both factors can be wide.
        __int128 moved = (static_cast<__int128>(-s.y1) * step) >> 16;
        column += static_cast<uint32_t>(static_cast<uint64_t>(moved));
        s.y1 = 0;
    }
    if (s.y1 >= s.y2) return false;
    walk.first_row = static_cast<uint32_t>(s.y1);
    walk.column = column;
    walk.rows = static_cast<int32_t>(s.y2 - s.y1 + 1);
    walk.advance = static_cast<uint32_t>(static_cast<uint64_t>(800 + (step >> 16)));
    walk.fraction = static_cast<uint16_t>(step & 0xFFFF);
    return true;
}

// Modes 0 and 1 start from the kit's scan-line length, the others from 800.
uint32_t scan_line_start(const Raster& raster, const Walk& walk) {
    return walk.first_row * raster.frame.bytes_per_scan_line + walk.column;
}
uint32_t stride_start(const Walk& walk) { return walk.first_row * row_stride + walk.column; }

// The pattern entries from the pointer on; rows beyond the table add nothing.
struct PatternRun {
    const uint32_t* table;
    int64_t pointer;

    explicit PatternRun(const Raster& raster) : table(raster.pattern_table), pointer(raster.pattern_pointer) {}
    uint32_t operator[](int32_t k) const {
        int64_t index = pointer + k;
        return index >= 0 && index < pattern_entries ? table[index] : 0;
    }
};

// Each walk works on copies of the page view and of the walk, so the
// compiler knows the stores change neither and keeps them in registers.
void walk_erase(Raster& raster, platform::PageView page, const Walk walk, uint32_t colour) {
    RowCursor at{scan_line_start(raster, walk)};
    for (int32_t k = 0; k < walk.rows; ++k, at.next(walk)) page.store32(at.offset(), colour);
    // One extra row below the end, while it is still on the page.
    if (walk.first_row + static_cast<uint32_t>(walk.rows) <= screen_height - 1) page.store32(at.offset(), colour);
}

void walk_solid(Raster& raster, platform::PageView page, const Walk walk, uint32_t colour) {
    RowCursor at{scan_line_start(raster, walk)};
    for (int32_t k = 0; k < walk.rows; ++k, at.next(walk)) page.store32(at.offset(), colour);
}

// Mode 2 on every row; mode 3 from the first row whose pixel is background,
// where the pattern restarts at entry 0. Modes 4 and 5 likewise, 16 bits wide.
void walk_pattern_from(Raster& raster, platform::PageView page, const Walk walk, uint32_t colour,
                       bool wait_for_background) {
    const uint32_t base = colour & 0x00FFFFFFu;
    const PatternRun pattern(raster);
    RowCursor at{stride_start(walk)};
    int32_t row = 0;
    if (wait_for_background)
        for (; row < walk.rows && page.load8(at.offset()) != display::background; ++row) at.next(walk);
    for (int32_t k = 0; row < walk.rows; ++row, ++k, at.next(walk)) page.store32(at.offset(), pattern[k] + base);
}

void walk_pair_from(platform::PageView page, const Walk walk, uint32_t colour, bool wait_for_background) {
    const uint16_t low = static_cast<uint16_t>(colour);
    RowCursor at{stride_start(walk)};
    int32_t row = 0;
    if (wait_for_background)
        for (; row < walk.rows && page.load16(at.offset()) != 0xFFFF; ++row) at.next(walk);
    for (; row < walk.rows; ++row, at.next(walk)) page.store16(at.offset(), low);
}

// The first store of a frame in a row only raises span high, so span low
// moves only when a row is met again further left.
void walk_model(Raster& raster, platform::PageView page, const Walk walk, uint32_t colour) {
    const uint16_t low = static_cast<uint16_t>(colour);
    Span* spans = raster.spans + walk.first_row;
    RowCursor at{stride_start(walk)};
    for (int32_t k = 0; k < walk.rows; ++k, at.next(walk)) {
        const uint32_t p = at.offset();
        page.store16(p, low);
        // Chosen without branches: which limit moves depends on where the
        // model's edges cross the row, which changes from edge to edge.
        Span& span = spans[k];
        const bool raises = p >= span.high;
        const bool lowers = !raises && p < span.low;
        span.high = raises ? p : span.high;
        span.low = lowers ? p : span.low;
    }
}

// A group that falls inside the model's extent on its row lands on the
// extent's right end instead.
void walk_terrain(Raster& raster, platform::PageView page, const Walk walk, uint32_t colour) {
    const Span* spans = raster.spans + walk.first_row;
    RowCursor at{stride_start(walk)};
    const int64_t pointer = raster.pattern_pointer;
    if (pointer >= 0 && pointer + walk.rows <= pattern_entries) {
        // Every row has its entry (the terrain's pointers are 0-192): no
        // test of the index per row.
        const uint32_t* entry = raster.pattern_table + pointer;
        for (int32_t k = 0; k < walk.rows; ++k, at.next(walk)) {
            const uint32_t p = at.offset();
            const Span span = spans[k];
            const uint32_t where = span.low <= p && p < span.high ? span.high : p;
            page.store32(where, entry[k] + colour);
        }
        return;
    }
    const PatternRun pattern(raster);
    for (int32_t k = 0; k < walk.rows; ++k, at.next(walk)) {
        const uint32_t p = at.offset();
        const Span& span = spans[k];
        const uint32_t where = span.low <= p && p < span.high ? span.high : p;
        page.store32(where, pattern[k] + colour);
    }
}

}  // namespace

void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, DrawMode mode) {
    raster.frame.current_list().note_line(x1, y1, x2, y2, colour, mode);
    Segment s{x1, y1, x2, y2};
    if (s.y1 > s.y2) {
        std::swap(s.x1, s.x2);
        std::swap(s.y1, s.y2);
    }
    const int64_t step = slope_16_16(s);
    clip_horizontally(raster, page, s, step, colour);
    Walk walk;
    if (!clip_vertically(s, step, walk)) return;
    store_pending_rows_under(raster, page, s, walk);
    switch (mode) {
        case draw_mode::erase: walk_erase(raster, page, walk, colour); break;
        case draw_mode::solid: walk_solid(raster, page, walk, colour); break;
        case draw_mode::pattern: walk_pattern_from(raster, page, walk, colour, false); break;
        case draw_mode::pattern_on_background: walk_pattern_from(raster, page, walk, colour, true); break;
        case draw_mode::pair: walk_pair_from(page, walk, colour, false); break;
        case draw_mode::pair_on_background: walk_pair_from(page, walk, colour, true); break;
        case draw_mode::model: walk_model(raster, page, walk, colour); break;
        case draw_mode::terrain: walk_terrain(raster, page, walk, colour); break;
        default: break;  // no row store for unknown modes
    }
}

void begin_frame_lines(Raster& raster, bool defer) {
    raster.pending_run = {};
    raster.defer_runs = defer;
}

void end_frame_lines(Raster& raster, platform::PageView page) {
    store_pending_rows(raster, page, screen_height);
    raster.defer_runs = false;
}

void reset_spans(Raster& raster) {
    for (Span& span : raster.spans) span = Span{};
}

void flip(Raster& raster, platform::Machine& machine) {
    display::flip(machine, raster.frame,
                  [&](platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                      draw_line(raster, page, x1, y1, x2, y2, display::erase_colour, draw_mode::erase);
                  });
}

// Span limits are page offsets; shown as columns of their row. A span that
// has only its high limit yet is one column wide.
void read_technique_state(const void* context, platform::TechniqueState& out) {
    const Raster& raster = *static_cast<const Raster*>(context);
    const int64_t pitch = raster.frame.bytes_per_scan_line;
    out.span_left.assign(screen_height, 1);
    out.span_right.assign(screen_height, 0);
    for (int32_t y = 0; y < screen_height && pitch > 0; ++y) {
        const Span& span = raster.spans[y];
        if (span.high == 0 && span.low == 0xFFFFFFFFu) continue;
        const int64_t right = int64_t{span.high} - y * pitch;
        const int64_t left = span.low == 0xFFFFFFFFu ? right : int64_t{span.low} - y * pitch;
        out.span_left[y] = static_cast<int16_t>(std::clamp<int64_t>(left, -1, 32767));
        out.span_right[y] = static_cast<int16_t>(std::clamp<int64_t>(right, -1, 32767));
    }
    const auto& list = raster.frame.page_flag == 1 ? raster.frame.list_a : raster.frame.list_b;
    out.erase_list_used = list.count();
    out.erase_list_capacity = static_cast<int32_t>(erase_list_slots) - 1;
    out.erase_list_holds_page = list.holds_page;
}

}  // namespace brenna
