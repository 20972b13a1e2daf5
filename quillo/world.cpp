// The cell map, the camera update, the projection of the grid and the lines
// of every cell kind.
//
// Float widths matter to the picture: the values kept between steps are
// 32-bit floats, sine and cosine are taken in double, and the constants
// 800, 40000, 150, 0.03125 and 0.1 are 32-bit floats while 4.0 is double.
// The build never fuses a multiply and an add.
#include "quillo/world.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quillo {

namespace {

// Float to integer, truncating toward zero. A value beyond the 32-bit range
// (reached only after banking or travelling for a very long time) saturates
// rather than being undefined.
int32_t truncate_to_int32(float value) {
    if (value != value) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Line ends are summed in 64 bits from 32-bit grid values and brought back
// into the 32-bit range the rasterizer takes.
int32_t to_coordinate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

struct Corners {
    float x, y;
};
// Before rotation: O is row 0 of the first column, K ends the column
// direction, Q ends the row direction.
constexpr Corners corner_o{-160.0f, 160.0f};
constexpr Corners corner_k{-160.0f, -160.0f};
constexpr Corners corner_q{160.0f, 160.0f};

constexpr float grid_step = 0.03125f;
constexpr float eye_distance = 150.0f;
constexpr double depth_bias = 4.0;
constexpr float focal_length = 800.0f;
constexpr float depth_scale_numerator = 40000.0f;
constexpr double cell_width = 10.0;
constexpr float to_whole_cells = 0.1f;

Corner rotate(Corners corner, const Camera& camera, double cos_t, double sin_t) {
    float a = static_cast<float>((corner.x - camera.cell_shift_x) * cos_t +
                                 (corner.y + camera.cell_shift_y) * sin_t);
    float b = static_cast<float>((camera.cell_shift_x - corner.x) * sin_t +
                                 (corner.y + camera.cell_shift_y) * cos_t);
    return {a, b};
}

struct Point {
    int64_t x, y;
};

// Reads of the projected grid for one cell's lines.
struct CellGeometry {
    const Grid& grid;

    int64_t sx(int r, int c) const { return grid.grid_sx[r][c]; }
    int64_t sy(int r, int c) const { return grid.grid_sy[r][c]; }
    int64_t scale(int r, int c) const { return grid.grid_scale[r][c]; }
    // Screen height of a rise of 6.25 units at the point's depth.
    int64_t lift(int r, int c) const { return scale(r, c) >> 3; }
    Point p(int r, int c) const { return {sx(r, c) + centre_column, sy(r, c) + horizon_row}; }
    // Top of a box corner, and the point one row above it.
    Point t(int r, int c) const { return {sx(r, c) + centre_column, sy(r, c) + horizon_row - lift(r, c)}; }
    Point e(int r, int c) const { return {sx(r, c) + centre_column, sy(r, c) + horizon_row - 1 - lift(r, c)}; }
};

struct LineList {
    CellLine (&lines)[max_cell_lines];
    int count = 0;

    void add(Point from, Point to, uint32_t colour) {
        lines[count++] = {to_coordinate(from.x), to_coordinate(from.y), to_coordinate(to.x),
                          to_coordinate(to.y), colour};
    }
};

void diagonal_lines(const CellGeometry& g, int m, int n, uint32_t col, LineList& out) {
    // Starts one column left of its corner point.
    out.add({g.sx(m, n) + centre_column - 1, g.sy(m, n) + horizon_row}, g.p(m + 1, n + 1), col);
}

void box_lines(const CellGeometry& g, int m, int n, uint32_t col, LineList& out) {
    out.add(g.p(m, n), g.p(m, n + 1), col + 8);
    out.add(g.p(m, n), g.e(m, n), col + 16);
    out.add(g.p(m + 1, n), g.e(m + 1, n), col + 31);
    out.add(g.p(m, n + 1), g.t(m, n + 1), col + 8);
    out.add(g.t(m, n), g.t(m, n + 1), col);
    out.add(g.t(m, n), g.t(m + 1, n), col + 8);
    out.add(g.t(m, n + 1), g.t(m + 1, n + 1), col);
    out.add(g.t(m + 1, n), g.t(m + 1, n + 1), col + 31);
}

// The apex takes its column from one diagonal of the cell and its row from
// the other, raised by a quarter of the depth scale (12.5 units).
void pyramid_lines(const CellGeometry& g, int m, int n, uint32_t col, LineList& out) {
    int64_t ax = g.sx(m, n + 1) + ((g.sx(m + 1, n) - g.sx(m, n + 1)) >> 1);
    int64_t ay = g.sy(m + 1, n + 1) + ((g.sy(m, n) - g.sy(m + 1, n + 1)) >> 1) - (g.scale(m, n + 1) >> 2);
    Point apex_above{ax + centre_column, ay + horizon_row - 1};
    Point apex{ax + centre_column, ay + horizon_row};
    out.add(g.p(m, n), g.p(m, n + 1), col + 8);
    out.add(g.p(m, n), apex_above, col + 16);
    out.add(g.p(m + 1, n), apex_above, col + 31);
    out.add(g.p(m, n + 1), apex, col + 8);
}

// The ridge runs half a cell in from the first row, lifted by an eighth of
// the depth scale.
void tent_lines(const CellGeometry& g, int m, int n, uint32_t col, LineList& out) {
    int64_t dx = (g.sx(m + 1, n + 1) - g.sx(m, n + 1)) >> 1;
    int64_t dy = ((g.sy(m, n + 1) - g.sy(m + 1, n + 1)) >> 1) - g.lift(m, n + 1);
    Point g1{g.sx(m, n) + centre_column + dx, g.sy(m, n) + horizon_row - 1 + dy};
    Point g2{g.sx(m, n + 1) + centre_column + dx, g.sy(m, n + 1) + horizon_row + dy};
    out.add(g.p(m, n), g.p(m, n + 1), col + 0x700);
    out.add(g.p(m, n), g1, col + 0x900);
    out.add(g.p(m + 1, n), g1, col + 0xF00);
    out.add(g.p(m, n + 1), g2, col + 0x700);
    out.add(g2, g1, col + 0xF00);
}

// Each cell adds the edge along its first row and the edge along its far
// column; together they rule the grid.
void ground_lines(const CellGeometry& g, int m, int n, uint32_t col, LineList& out) {
    out.add(g.p(m, n), g.p(m, n + 1), col);
    out.add(g.p(m, n + 1), g.p(m + 1, n + 1), col);
}

}  // namespace

// The map takes 261,121 draws in a row. One draw after another waits on the
// multiply before it, so the row's draws are taken 16 at a time: lane j
// holds the state j + 1 draws ahead and every lane jumps 16 draws at once.
// The states, and so the cells, are the ones the draws one by one give.
void fill_cell_map(CellMap& map, platform::Random& random) {
    constexpr int row_cells = map_width - 1;
    constexpr int lanes = 16;
    constexpr platform::RandomJump stride = platform::random_jump(lanes);
    uint32_t state = random.state;
    for (int row = 0; row < row_cells; ++row) {
        uint8_t* cells = map.cells + map_width * row;
        uint32_t lane[lanes];
        for (int j = 0; j < lanes; ++j) lane[j] = platform::random_jumps[j].applied(state);
        int column = 0;
        for (; column + lanes <= row_cells; column += lanes)
            for (int j = 0; j < lanes; ++j) {
                cells[column + j] = static_cast<uint8_t>(platform::Random::number(lane[j]) % 64);
                lane[j] = stride.applied(lane[j]);
            }
        const int left = row_cells - column;  // 15; lane 15 holds the next row's first draw
        for (int j = 0; j < left; ++j) cells[column + j] = static_cast<uint8_t>(platform::Random::number(lane[j]) % 64);
        state = lane[left - 1];
        cells[row_cells] = 0;
    }
    std::memset(map.cells + map_width * row_cells, 0, map_width);
    random.state = state;
}

void update_camera(Camera& camera, const View& view) {
    double heading = view.heading;
    float p = static_cast<float>(view.travel * std::cos(heading));
    float q = static_cast<float>(view.travel * std::sin(heading));
    camera.cell_shift_x = static_cast<float>(std::fmod(static_cast<double>(q), cell_width));
    camera.cell_shift_y = static_cast<float>(std::fmod(static_cast<double>(p), cell_width));
    camera.map_col_offset = truncate_to_int32(p * to_whole_cells) % map_width;
    camera.map_row_offset = truncate_to_int32(q * to_whole_cells) % map_width;
}

void project(Grid& grid, const View& view, const Camera& camera) {
    double heading = view.heading;
    double cos_t = std::cos(heading), sin_t = std::sin(heading);
    const Corner o = grid.origin = rotate(corner_o, camera, cos_t, sin_t);
    const Corner k = grid.column_end = rotate(corner_k, camera, cos_t, sin_t);
    const Corner q = grid.row_end = rotate(corner_q, camera, cos_t, sin_t);
    for (int c = 1; c < grid_columns; ++c) {
        int i = c - 1;
        for (int r = 0; r < grid_rows; ++r) {
            float a = o.a - (o.a - k.a) * grid_step * static_cast<float>(i) -
                      (o.a - q.a) * grid_step * static_cast<float>(r);
            float b = (o.b - eye_distance) - (o.b - k.b) * grid_step * static_cast<float>(i) -
                      (o.b - q.b) * grid_step * static_cast<float>(r);
            // Points behind the eye fold to the front; the bias keeps
            // depth at 4 or more, so the divisions cannot fail.
            float depth = static_cast<float>(std::fabs(b) + depth_bias);
            int32_t sx = truncate_to_int32(a * focal_length / depth);
            grid.grid_scale[r][c] = truncate_to_int32(depth_scale_numerator / depth);
            grid.grid_sx[r][c] = sx;
            grid.grid_sy[r][c] =
                truncate_to_int32(static_cast<float>(sx) * view.bank + view.eye_height * focal_length / depth);
        }
    }
}

uint8_t cell_kind(const CellMap& map, const Camera& camera, int m, int n) {
    int64_t index = static_cast<int64_t>(map_width) * (m + static_cast<int64_t>(camera.map_row_offset)) +
                    (n + static_cast<int64_t>(camera.map_col_offset));
    index %= map_cells;
    if (index < 0) index += map_cells;
    return map.cells[index];
}

int cell_lines(const Grid& grid, int m, int n, uint8_t kind, CellLine (&lines)[max_cell_lines]) {
    CellGeometry g{grid};
    LineList out{lines};
    uint32_t col = cell_colour(kind);
    switch (kind) {
        case 0: diagonal_lines(g, m, n, col, out); break;
        case 1: box_lines(g, m, n, col, out); break;
        case 2: pyramid_lines(g, m, n, col, out); break;
        case 4: tent_lines(g, m, n, col, out); break;
        default: ground_lines(g, m, n, col, out); break;
    }
    return out.count;
}

CellIndex visiting_order(float heading, int u, int v) {
    if (heading >= first_order_from) return {u, v};
    if (static_cast<double>(heading) < third_order_below) return {window_cells + 1 - v, u};
    return {v, u};
}

}  // namespace quillo
