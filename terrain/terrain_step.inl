// The terrain step, a template so that each program's rasterizer is called
// directly, without an indirect call per line.
#pragma once

#include <cstdlib>

namespace terrain {

namespace detail {

inline void regenerate_row(Terrain& t, int row, platform::Random& random, uint32_t colour_mask) {
    for (int g = 0; g < grid_columns; ++g) {
        Cell& cell = t.grid[row][g];
        int32_t first = random.next();
        int32_t second = random.next();
        int32_t third = random.next();
        int32_t fourth = random.next();
        cell.jitter = static_cast<int16_t>(first >> 12);
        cell.height = static_cast<int16_t>((second >> 14) + 10);
        cell.colour = (static_cast<uint32_t>(third) << 16) |
                      (static_cast<uint32_t>(fourth) & colour_mask) | 0x800000u;
    }
}

// Integer projection, divisions truncating toward zero; results kept in 16 bits.
inline void project(Cell& cell, int depth, int screen_column, int grid_col, int16_t eye) {
    int32_t e = eye;
    int32_t x = (8 * e * cell.jitter + 180 * screen_column - 3464) / (depth + e) + 400;
    int32_t y = ((cell.height + std::abs(grid_col - 12)) * 64 * e) / (depth + e) - 50;
    cell.screen_x = static_cast<int16_t>(x);
    cell.screen_y = static_cast<int16_t>(y);
}

// The colour of the cell 31 places after (row, col) in row-major order.
inline uint32_t colour_31_after(const Terrain& t, int row, int col) {
    int index = row * grid_columns + col + 31;
    return t.grid[index / grid_columns][index % grid_columns].colour;
}

}  // namespace detail

template <class Lines>
void step(Terrain& t, platform::Random& random, uint32_t colour_mask, Lines& lines) {
    t.row_scroll = static_cast<int16_t>(t.row_scroll + 1);  // 16-bit counter, wraps
    detail::regenerate_row(t, ring_row(ring_rows, t.row_scroll), random, colour_mask);

    for (int d = 0; d < depth_rows; ++d) {
        int r = ring_row(d, t.row_scroll);
        int r_near = ring_row(d - 1, t.row_scroll);
        for (int c = 0; c < screen_columns; ++c) {
            int g = grid_column(c, t.column_offset);
            int g_left = grid_column(c - 1, t.column_offset);
            Cell& cell = t.grid[r][g];
            detail::project(cell, d, c, g, t.eye_distance);
            if (d < 1) continue;

            lines.begin_cell(t.current_colour);
            const Cell& near = t.grid[r_near][g];
            lines.draw(near.screen_x, near.screen_y, cell.screen_x, cell.screen_y + 2, cell.colour);

            const Cell& left = t.grid[r][g_left];
            int32_t lift = 1;
            t.current_colour = left.colour;
            if (cell.screen_y > left.screen_y) {
                t.current_colour = detail::colour_31_after(t, r, g);
                lift = 0;
            }
            if (c >= 1)
                lines.draw(cell.screen_x - 4, cell.screen_y, left.screen_x + 6, left.screen_y + lift,
                           t.current_colour);
        }
    }
}

}  // namespace terrain
