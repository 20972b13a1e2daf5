// quillo's draw_line: slope, clipping (left edge at column 1, the cut at
// row 200, the left-edge runs), and the upward walks of modes 0 and 8.
//
// Coordinates are widened to 64 bits on entry, so the slope product and the
// clipping never overflow for any pair of 32-bit endpoints, and the walk
// always follows the line that was passed.
#include "quillo/raster.h"

#include <algorithm>

namespace quillo {

namespace {

// The slope of a line, fixed before clipping: a signed 16.16 number of
// columns per row going down.
struct Slope {
    int64_t step;
};

Slope slope_of(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    int64_t rows = y2 - y1 + 1;
    return {((x2 - x1) * 65536) / rows + 1};
}

// Rows the line needs to cover `columns` columns, truncated toward zero.
// A step of 0 (a line drifting left by less than 2/65536 of a column a row)
// is taken as -1, the nearest slope in its direction, so the division is
// always defined.
int64_t rows_for_columns(int64_t columns, int64_t step) {
    int64_t divisor = step != 0 ? step : -1;
    return (columns * 65536) / divisor;
}

// (x1, y1) is the upper end once ordered.
struct Segment {
    int64_t x1, y1, x2, y2;
};

bool column_on_page(int64_t column) { return column >= 0 && column < page_width; }

void set_horizon(Raster& raster, int64_t column, uint32_t offset) {
    if (column_on_page(column)) raster.horizon[column] = offset;
}

// The whole colour at pixels 1-4 of every row from first to last, whatever
// the mode and without the horizon: the off-page part of a line becomes a
// run down the left border. Rows off the page are skipped.
void store_left_edge_run(Raster& raster, platform::PageView page, int64_t first, int64_t last,
                         uint32_t colour) {
    int64_t bytes_per_row = raster.frame.bytes_per_scan_line;
    for (int64_t row = std::max<int64_t>(first, 0); row <= std::min<int64_t>(last, page_height - 1);
         ++row)
        page.store32(static_cast<uint32_t>(row * bytes_per_row + 1), colour);
}

// A line between columns 1 and 1020 is not clipped sideways, so it walks
// nothing when no row of it lies on the page or it has a single row: what
// clip would find, without the slope's division. Most lines of a frame are
// such.
bool inside_the_columns_and_off_the_rows(const Segment& s) {
    const bool inside = s.x1 >= 1 && s.x1 <= right_bound && s.x2 >= 1 && s.x2 <= right_bound;
    return inside && (s.y1 >= page_height || s.y2 < 0 || s.y1 == s.y2);
}

// Horizontal clipping (with the left-edge runs), then vertical clipping.
// false when no row is left to walk.
bool clip(Raster& raster, platform::PageView page, Segment& s, int64_t step, uint32_t colour) {
    if (s.x1 > right_bound) {
        s.y1 -= rows_for_columns(s.x1 - right_bound, step);
        s.x1 = right_bound;
    }
    if (s.x2 > right_bound) {
        s.y2 -= rows_for_columns(s.x2 - right_bound, step);
        s.x2 = right_bound;
    }
    if (s.x1 < 1) {
        int64_t t = s.y1 - rows_for_columns(s.x1, step);
        s.x1 = 0;
        if (s.x2 > 0 && t < page_height && s.y1 > 0) store_left_edge_run(raster, page, s.y1, t, colour);
        s.y1 = t;
    }
    if (s.x2 < 1) {
        int64_t t = s.y2 - rows_for_columns(s.x2, step);
        s.x2 = 1;
        if (s.y2 > page_height - 1) s.y2 = page_height - 1;
        if (t < s.y2 && s.y1 > 0 && s.x1 > 0) store_left_edge_run(raster, page, t, s.y2, colour);
        s.y2 = t;
    }
    if (s.y1 >= page_height) return false;
    if (s.y2 >= page_height) {
        // Clipping moved each end by at most 2^48 / |step| rows, and the
        // line spans at most 2^49 / |step| rows, so this product stays
        // below 2^51 for any 32-bit endpoints.
        s.x2 -= ((s.y2 - (page_height - 1)) * step) >> 16;
        s.y2 = page_height - 1;
    }
    if (s.y1 < 0) s.y1 = top_cut;
    return s.y2 >= 0 && s.y1 < s.y2;
}

// The walk from the lower end upward. A 16-bit accumulator starts at 0 and
// subtracts the fraction after every row; the borrow moves the row one
// column further left. Row k thus lies at column x2 - ceil(k * step / 65536).
// The walk keeps the row's page offset and the accumulator as one
// fixed-point number, offset * 65536 + accumulator: the accumulator's
// borrow is then the carry out of its low 16 bits, and a row up is one
// subtraction of bytes_per_row whole columns plus the step.
struct UpwardWalk {
    int64_t position;
    int64_t per_row;

    // Rows and columns past the page's ends wrap like an address: column -1
    // is column 1023 of the row above.
    uint32_t offset() const { return static_cast<uint32_t>(position >> 16); }
    void next() { position -= per_row; }
};

UpwardWalk walk_from_lower_end(const Segment& s, const Slope& slope, int64_t bytes_per_row) {
    return {(s.y2 * bytes_per_row + s.x2) * 65536, bytes_per_row * 65536 + slope.step};
}

// The column a page offset lies in, for the horizon: o mod 1024.
int64_t column_of(uint32_t offset) { return offset & (page_width - 1); }

// The column of a walk's row k, counted from 0 at the lower end: the
// floor of x2 - k * step / 65536, as the walk reaches it.
int64_t column_of_row(const Segment& s, const Slope& slope, int64_t k) { return (s.x2 * 65536 - k * slope.step) >> 16; }

// Mode 0: rows y2 up to y1, every one stored.
void walk_erase(Raster& raster, platform::PageView page, const Segment& s, const Slope& slope,
                uint32_t colour) {
    UpwardWalk walk = walk_from_lower_end(s, slope, raster.frame.bytes_per_scan_line);
    for (int64_t rows = s.y2 - s.y1 + 1; rows > 0; --rows, walk.next())
        page.store32(walk.offset(), colour);
}

uint32_t pattern_value(const Raster& raster, int64_t k) {
    int64_t entry = pattern_start + k;
    return entry < pattern_entries ? raster.pattern[entry] : 0;
}

// A walk with 0 <= step < steep_step stays at least 16 rows in a column.
constexpr int64_t steep_step = 4096;

// How many more rows a walk with 0 <= step < 65536 stays in its column:
// while its accumulator (the low 16 bits) takes the step without a borrow.
int64_t rows_left_in_column(const UpwardWalk& walk, int64_t step) {
    if (step == 0) return INT64_MAX;
    return static_cast<uint32_t>(walk.position & 0xFFFF) / static_cast<uint32_t>(step);
}

// With 0 <= step < 32768 a walk moves at most one column left a row and
// never on two rows running. A stored row closes its own column and the
// one left of the row before, a quarter row above itself, so the next row
// (a whole row higher, in one of those columns) is stored too, and so on
// to the end: once a row is stored, the walk's entries need no more
// reading. Only while every row lies in columns 1 to 1023 of its own row,
// where offset columns and real ones agree (columns only fall going up).
bool stored_to_the_end_once_stored(const Segment& s, const Slope& slope, int64_t rows) {
    return slope.step >= 0 && slope.step < 32768 && s.x2 < page_width && column_of_row(s, slope, rows - 1) >= 1;
}

// The rows after row k, the walk standing on row k: each stored, closing
// its columns as close says.
template <class CloseColumns>
[[gnu::always_inline]] inline void store_rows_after(Raster& raster, platform::PageView page, UpwardWalk walk,
                                                    int64_t k, int64_t rows, uint32_t colour, CloseColumns& close) {
    int64_t previous = column_of(walk.offset());
    for (++k, walk.next(); k < rows; ++k, walk.next()) {
        const uint32_t o = walk.offset();
        const int64_t x = column_of(o);
        page.store32_out_of_line_edge(o, pattern_value(raster, k) + colour);
        close(raster, o, x, previous);
        previous = x;
    }
}

// Mode 8: rows y2 up to y1 under the horizon. Each row that lies below its
// column's horizon entry is stored and closes columns as close(raster, o,
// x, previous) says, previous being the column of the row before (the
// first row's own); inlined into each caller so that close is too. Columns
// are those of the offsets, so a walk that has left columns 0-1023 goes on
// storing where linear memory puts it; horizon entries outside the table
// are dropped.
//
// A hidden row of a steep walk is usually one of many in its column: the
// rows above it stay hidden while they stay in the column and at or below
// its entry (a row up is 1024 bytes less), and nothing changes the entry
// meanwhile, so the walk passes them at once (past its last row, if so).
template <class CloseColumns>
[[gnu::always_inline]] inline void walk_horizon(Raster& raster, platform::PageView page, const Segment& s,
                                                const Slope& slope, uint32_t colour, CloseColumns&& close) {
    UpwardWalk walk = walk_from_lower_end(s, slope, page_width);
    const int64_t rows = s.y2 - s.y1;
    const bool steep = slope.step >= 0 && slope.step < steep_step;
    const bool to_the_end = stored_to_the_end_once_stored(s, slope, rows);
    int64_t previous = column_of(walk.offset());
    for (int64_t k = 0; k < rows; ++k, walk.next()) {
        const uint32_t o = walk.offset();
        const int64_t x = column_of(o);
        const uint32_t entry = raster.horizon[x];
        if (o < entry) {
            page.store32_out_of_line_edge(o, pattern_value(raster, k) + colour);
            close(raster, o, x, previous);
            if (to_the_end) return store_rows_after(raster, page, walk, k, rows, colour, close);
        } else if (steep && o - entry >= 2 * page_width) {
            const int64_t hidden = std::min(int64_t{(o - entry) / page_width}, rows_left_in_column(walk, slope.step));
            k += hidden;
            walk.position -= hidden * walk.per_row;
        }
        previous = x;
    }
}

// For step < 65536 (going up the walk moves right, or at most one column
// left a row): a stored group closes its column, the previous row's column
// and the one left of that a quarter row higher, and every column the walk
// jumped over to the right.
void walk_horizon_rightward(Raster& raster, platform::PageView page, const Segment& s, const Slope& slope,
                            uint32_t colour) {
    walk_horizon(raster, page, s, slope, colour, [](Raster& raster, uint32_t o, int64_t x, int64_t previous) {
        uint32_t h = o - 256;
        set_horizon(raster, x, h);
        set_horizon(raster, previous, h);
        set_horizon(raster, previous - 1, h);
        for (int64_t between = previous + 1; between < x; ++between) set_horizon(raster, between, h);
    });
}

// For step >= 65536 (going up the walk moves left by at least one column a
// row): a stored group closes its column, the previous row's column, the
// one right of it, and every column jumped over to the left.
void walk_horizon_leftward(Raster& raster, platform::PageView page, const Segment& s, const Slope& slope,
                           uint32_t colour) {
    walk_horizon(raster, page, s, slope, colour, [](Raster& raster, uint32_t o, int64_t x, int64_t previous) {
        set_horizon(raster, x, o);
        set_horizon(raster, previous, o);
        set_horizon(raster, x + 1, o);
        for (int64_t between = x + 1; between < previous; ++between) set_horizon(raster, between, o);
    });
}

}  // namespace

void reset_horizon(Raster& raster) {
    std::fill(std::begin(raster.horizon), std::end(raster.horizon), horizon_open);
    raster.horizon[0] = horizon_closed;
    raster.horizon[1] = horizon_closed;
}

void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, int16_t mode) {
    raster.frame.current_list().note_line(x1, y1, x2, y2, colour, mode);
    Segment s = y1 > y2 ? Segment{x2, y2, x1, y1} : Segment{x1, y1, x2, y2};
    if (inside_the_columns_and_off_the_rows(s)) return;
    Slope slope = slope_of(s.x1, s.y1, s.x2, s.y2);
    if (!clip(raster, page, s, slope.step, colour)) return;
    if (mode == mode_erase)
        walk_erase(raster, page, s, slope, colour);
    else if (mode == mode_horizon && slope.step < 65536)
        walk_horizon_rightward(raster, page, s, slope, colour);
    else if (mode == mode_horizon)
        walk_horizon_leftward(raster, page, s, slope, colour);
}

void flip(Raster& raster, platform::Machine& machine) {
    display::flip(machine, raster.frame,
                  [&](platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                      draw_line(raster, page, x1, y1, x2, y2, display::erase_colour, mode_erase);
                  });
}

void read_technique_state(const void* context, platform::TechniqueState& out) {
    const Raster& raster = *static_cast<const Raster*>(context);
    out.horizon_rows.resize(page_width);
    for (int32_t x = 0; x < page_width; ++x) {
        const uint32_t entry = raster.horizon[x];
        out.horizon_rows[x] = entry == horizon_open || entry / page_width >= page_height
                                  ? int16_t{-1} : static_cast<int16_t>(entry / page_width);
    }
    const auto& list = raster.frame.page_flag == 1 ? raster.frame.list_a : raster.frame.list_b;
    out.erase_list_used = list.count();
    out.erase_list_capacity = static_cast<int32_t>(erase_capacity) - 1;
    out.erase_list_holds_page = list.holds_page;
}

}  // namespace quillo
