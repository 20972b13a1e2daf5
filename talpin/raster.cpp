// talpin's draw_line: record, order the endpoints, take the slope once,
// clip right, left (with the left-edge run), then top and bottom, and walk
// the rows with a 16-bit fraction accumulator. Slope and clipping are done
// in 64 bits so that no product can overflow, whatever the endpoints.
#include "talpin/raster.h"

#include <algorithm>
#include <cstring>

namespace talpin {

namespace {

// Endpoints this far out lie nowhere near a page; refusing them keeps every
// product below inside 64 bits and every page offset inside 32 bits.
constexpr int64_t coordinate_limit = int64_t{1} << 20;

struct Segment {
    int64_t x1, y1, x2, y2;
};

bool within_limit(int32_t v) { return v > -coordinate_limit && v < coordinate_limit; }

// Signed 16.16 columns per row, truncated, plus one.
int64_t slope_16_16(const Segment& s) {
    int64_t rows = s.y2 - s.y1 + 1;
    return (s.x2 - s.x1) * 65536 / rows + 1;
}

// Rows the line needs to move `columns` columns, truncated toward zero. A
// slope of 0 comes only from a line one column wide over more than 32,768
// rows, which is one leftward column as near as 16.16 can tell: divide by
// the smallest leftward slope instead of by zero.
int64_t rows_for_columns(int64_t columns, int64_t step_16_16) {
    return columns * 65536 / (step_16_16 != 0 ? step_16_16 : -1);
}

// The part of a line below the row where it leaves through the left edge:
// rows t to min(y2, 767) get the whole colour at column 1, when the line's
// upper end lies below row 0. Returns false when there is no such run.
bool left_edge_rows(int64_t t, int64_t y1, int64_t y2, int64_t& first, int64_t& last) {
    last = std::min<int64_t>(y2, page_height - 1);
    first = std::max<int64_t>(t, 0);
    return t < last && y1 > 0 && first <= last;
}

// Keeps a frame line's run back, row by row; a later run replaces an
// earlier one on the same rows, as its stores would.
struct KeepRun {
    KeptRuns& kept;
    void operator()(int64_t first, int64_t last, uint32_t colour) {
        for (int64_t row = first; row <= last; ++row) {
            kept.colour[row] = colour;
            kept.kept[row] = 1;
        }
        kept.first = std::min(kept.first, static_cast<int32_t>(first));
        kept.last = std::max(kept.last, static_cast<int32_t>(last));
    }
};

template <class Run>
void clip_horizontally(Segment& s, int64_t step, uint32_t colour, Run& run) {
    if (s.x1 > right_bound) {
        s.y1 -= rows_for_columns(s.x1 - right_bound, step);
        s.x1 = right_bound;
    }
    if (s.x2 > right_bound) {
        s.y2 -= rows_for_columns(s.x2 - right_bound, step);
        s.x2 = right_bound;
    }
    if (s.x1 < 0) {
        s.y1 -= rows_for_columns(s.x1, step);
        s.x1 = 0;
    }
    if (s.x2 < 0) {
        int64_t crossing = s.y2 - rows_for_columns(s.x2, step);
        s.x2 = 0;
        int64_t first = 0, last = 0;
        if (left_edge_rows(crossing, s.y1, s.y2, first, last)) run(first, last, colour);
        s.y2 = crossing;
    }
}

// false when no row of at least two is left.
bool clip_vertically(Segment& s, int64_t step) {
    if (s.y1 >= page_height) return false;
    if (s.y2 >= page_height) s.y2 = page_height - 1;
    if (s.y1 < 0) {
        s.x1 += (-s.y1 * step) >> 16;  // arithmetic shift: floor, also for leftward lines
        s.y1 = 0;
    }
    return s.y2 >= 0 && s.y1 < s.y2;
}

// A segment after clipping: its upper end, its row count (at least 2) and
// its slope.
struct ClippedLine {
    int64_t x1, y1, rows, step;
};

// Ordering, slope and clipping; false when nothing is left to store.
template <class Run>
bool clip_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, Run& run,
               ClippedLine& line) {
    if (!within_limit(x1) || !within_limit(y1) || !within_limit(x2) || !within_limit(y2)) return false;
    Segment s{x1, y1, x2, y2};
    if (s.y1 > s.y2) s = {s.x2, s.y2, s.x1, s.y1};
    int64_t step = slope_16_16(s);
    clip_horizontally(s, step, colour, run);
    if (!clip_vertically(s, step)) return false;
    line = {s.x1, s.y1, s.y2 - s.y1 + 1, step};
    return true;
}

RowWalk start_walk(int64_t first_offset, int64_t step) {
    return {static_cast<uint32_t>(first_offset), static_cast<uint32_t>(page_width + (step >> 16)),
            static_cast<uint32_t>(step & 0xFFFF), 0};
}

// Stores the kept runs of rows lo to hi and forgets them.
void store_kept_rows(Raster& raster, platform::PageView page, int64_t lo, int64_t hi) {
    KeptRuns& kept = raster.kept_runs;
    int32_t first = static_cast<int32_t>(std::max<int64_t>(lo, kept.first));
    int32_t last = static_cast<int32_t>(std::min<int64_t>(hi, kept.last));
    uint32_t pitch = raster.frame.bytes_per_scan_line;
    for (int32_t row = first; row <= last; ++row) {
        if (!kept.kept[row]) continue;
        page.store32(static_cast<uint32_t>(row) * pitch + 1, kept.colour[row]);
        kept.kept[row] = 0;
    }
    if (first <= kept.first && last >= kept.last) {
        kept.first = page_height;
        kept.last = -1;
    }
}

// Before a line's groups go out: the kept runs they could overlap. A group
// at column c covers bytes c to c + 3 of its row, spilling into the next
// row from c = 1021 on, while a run covers bytes 1 to 4; groups at columns
// 5-1020 therefore leave every run alone.
void store_runs_under(Raster& raster, platform::PageView page, const ClippedLine& line) {
    if (raster.kept_runs.last < 0) return;
    int64_t end_column = line.x1 + (((line.rows - 1) * line.step) >> 16);
    int64_t low = std::min(line.x1, end_column), high = std::max(line.x1, end_column);
    if (low >= 5 && high <= 1020) return;
    if (low < -3 || high > 1023 || raster.frame.bytes_per_scan_line != page_width)
        store_kept_rows(raster, page, 0, page_height - 1);
    else
        store_kept_rows(raster, page, line.y1 - 1, line.y1 + line.rows);
}

// Whether every group of the walk's rows lies wholly inside the page. The
// offsets only grow when the advance is not leftward by a page width or
// more, so the first and the last bound them; the last is the first plus
// (rows - 1) advances and the carries of the accumulated fractions.
bool stays_inside(platform::PageView page, const RowWalk& walk, int64_t rows) {
    const int64_t advance = static_cast<int32_t>(walk.advance);
    const int64_t k = rows - 1;
    const int64_t last = int64_t{walk.offset} + k * advance + ((k * walk.fraction + walk.accumulator) >> 16);
    return advance >= 0 && last + 4 <= int64_t{page.size};
}

// Row k gets addend k plus the base; rows from with_addend on get the base
// alone. Store is the page's checked store, or a plain one for a walk that
// stays inside the page.
template <class Store>
void store_rows_with(RowWalk walk, int64_t rows, const uint32_t* addend, int64_t with_addend, uint32_t base,
                     Store store) {
    int64_t k = 0;
    for (; k < with_addend; ++k, walk.next()) store(walk.offset, addend[k] + base);  // wraps on purpose
    for (; k < rows; ++k, walk.next()) store(walk.offset, base);
}

void store_rows(platform::PageView page, RowWalk walk, int64_t rows, const uint32_t* addend, int64_t with_addend,
                uint32_t base) {
    if (stays_inside(page, walk, rows))
        store_rows_with(walk, rows, addend, with_addend, base,
                        [bytes = page.base](uint32_t offset, uint32_t value) { std::memcpy(bytes + offset, &value, 4); });
    else
        store_rows_with(walk, rows, addend, with_addend, base,
                        [page](uint32_t offset, uint32_t value) mutable { page.store32(offset, value); });
}

// Row k gets pattern entry k (from the pattern pointer) plus the colour,
// whose top byte is cleared. Rows past the table's end get no addend.
void store_pattern_rows(const Raster& raster, platform::PageView page, RowWalk walk, int64_t rows,
                        uint32_t colour) {
    const int32_t first = std::clamp(raster.pattern_pointer, 0, pattern_entries);
    store_rows(page, walk, rows, raster.pattern + first, std::min<int64_t>(rows, pattern_entries - first),
               colour & 0x00FFFFFFu);
}

// Walks without storing to the first row whose first pixel is background.
void store_pattern_rows_from_background(Raster& raster, platform::PageView page, RowWalk walk, int64_t rows,
                                        uint32_t colour) {
    store_kept_runs(raster, page);  // the pixels read must be the page as drawn so far
    int64_t skipped = 0;
    while (skipped < rows && page.load8(walk.offset) != display::background) {
        walk.next();
        ++skipped;
    }
    store_pattern_rows(raster, page, walk, rows - skipped, colour);
}

void store_line(Raster& raster, platform::PageView page, const ClippedLine& line, uint32_t colour,
                DrawMode mode) {
    if (mode < draw_mode::erase || mode > draw_mode::pattern_on_background) return;  // stores nothing
    store_runs_under(raster, page, line);
    // Modes 0 and 1 start from the kit's scan-line length, 2 and 3 from the
    // page width; every row steps by the page width.
    int64_t scan_line_start = line.y1 * raster.frame.bytes_per_scan_line + line.x1;
    int64_t page_row_start = line.y1 * page_width + line.x1;
    if (mode == draw_mode::pattern_on_background) {
        store_pattern_rows_from_background(raster, page, start_walk(page_row_start, line.step), line.rows, colour);
        return;
    }
    // Modes 0 to 2 share one loop, modes 0 and 1 adding entries of a table
    // of zeros (a line has at most 768 rows). The terrain's lines switch
    // between modes 1 and 2 at random, so a branch on the mode would be
    // mispredicted every other line: start, addends and base are chosen by
    // index, which the compiler does not turn back into a branch.
    static constexpr uint32_t no_addends[pattern_entries] = {};
    const int patterned = mode == draw_mode::pattern;
    const int32_t firsts[2] = {0, std::clamp(raster.pattern_pointer, 0, pattern_entries)};
    const uint32_t* const addends[2] = {no_addends, raster.pattern + firsts[1]};
    const int64_t starts[2] = {scan_line_start, page_row_start};
    const uint32_t base = colour & (0xFFFFFFFFu >> (8 * patterned));  // top byte cleared in mode 2
    store_rows(page, start_walk(starts[patterned], line.step), line.rows, addends[patterned],
               std::min<int64_t>(line.rows, pattern_entries - firsts[patterned]), base);
}

}  // namespace

void draw_frame_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2, uint32_t colour, DrawMode mode) {
    raster.frame.current_list().note_line(x1, y1, x2, y2, colour, mode);
    KeepRun run{raster.kept_runs};
    ClippedLine line;
    if (clip_line(x1, y1, x2, y2, colour, run, line)) store_line(raster, page, line, colour, mode);
}

void store_kept_runs(Raster& raster, platform::PageView page) { store_kept_rows(raster, page, 0, page_height - 1); }

void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, DrawMode mode) {
    draw_frame_line(raster, page, x1, y1, x2, y2, colour, mode);
    store_kept_runs(raster, page);
}

void flip(Raster& raster, platform::Machine& machine) {
    // Kept runs belong to the page they were drawn on.
    store_kept_runs(raster, display::draw_page(machine, raster.frame));
    display::flip(machine, raster.frame,
                  [&](platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                      draw_line(raster, page, x1, y1, x2, y2, display::erase_colour, draw_mode::erase);
                  });
}

void read_technique_state(const void* context, platform::TechniqueState& out) {
    const Raster& raster = *static_cast<const Raster*>(context);
    const auto& list = raster.frame.page_flag == 1 ? raster.frame.list_a : raster.frame.list_b;
    out.erase_list_used = list.count();
    out.erase_list_capacity = static_cast<int32_t>(sizeof list.x1 / sizeof list.x1[0]) - 1;
    out.erase_list_holds_page = list.holds_page;
}

}  // namespace talpin
