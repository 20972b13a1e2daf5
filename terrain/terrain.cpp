// Start-up fill of the terrain grid.
#include "terrain/terrain.h"

namespace terrain {

// Column by column; each cell takes two draws, jitter first. The height
// draw is shifted so far that it is always 10, but it is still drawn.
void fill_grid(Terrain& t, platform::Random& random) {
    for (int c = 0; c < grid_columns; ++c)
        for (int r = 0; r < grid_rows; ++r) {
            Cell& cell = t.grid[r][c];
            cell.jitter = static_cast<int16_t>(random.next() >> 12);
            cell.colour = static_cast<uint32_t>(r + c + 64);
            cell.height = static_cast<int16_t>((random.next() >> 15) + 10);
        }
}

}  // namespace terrain
