// Rotation in double precision with every result kept as a 32-bit float;
// projection and face colour in 32-bit floats, one rounding per operation;
// the facing test and everything after it in integers on 16-bit points.
#include "brenna/model_view.h"

#include <cmath>
#include <cstdlib>

namespace brenna {

namespace {

const ScreenPoint& point_of(const View& view, int16_t vertex_number) {
    // Vertex numbers come checked from the loader; anything else reads slot 0.
    return vertex_number >= 0 && vertex_number < vertex_slots ? view.screen_points[vertex_number]
                                                              : view.screen_points[0];
}

const Vertex& view_vertex_of(const View& view, int16_t vertex_number) {
    return vertex_number >= 0 && vertex_number < vertex_slots ? view.view_vertices[vertex_number]
                                                              : view.view_vertices[0];
}

uint32_t colour_of_index(int64_t m) { return static_cast<uint32_t>(m * 4 + m * 256); }

}  // namespace

int32_t truncate_to_int32(float value) {
    if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
    return INT32_MIN;
}

void initialise_view(View& view, const Model& model) {
    view.view_vertices[0] = Vertex{};
    for (int32_t i = 1; i <= model.vertex_count; ++i) view.view_vertices[i] = model.file_vertices[i];
}

void rotate_model(View& view, const Model& model) {
    const double sin_a = std::sin(static_cast<double>(view.roll_angle));
    const double cos_a = std::cos(static_cast<double>(view.roll_angle));
    const double sin_b = std::sin(static_cast<double>(view.pitch_angle));
    const double cos_b = std::cos(static_cast<double>(view.pitch_angle));
    for (int32_t i = 1; i <= model.vertex_count; ++i) {
        const Vertex& f = model.file_vertices[i];
        const double x = f.x, y = f.y, z = f.z;
        // Roll in the screen plane; z' is kept as a float before the pitch.
        const float x1 = static_cast<float>(z * sin_a + x * cos_a);
        const float z1 = static_cast<float>(z * cos_a - x * sin_a);
        const float y2 = static_cast<float>(y * cos_b + static_cast<double>(z1) * sin_b);
        const float z2 = static_cast<float>(-y * sin_b + static_cast<double>(z1) * cos_b);
        view.view_vertices[i] = Vertex{x1, y2, z2};
    }
}

ScreenPoint project_vertex(const View& view, const Vertex& v) {
    // A point behind the eye is mirrored in front of it; the depth is at least 4.
    const int64_t depth = std::llabs(truncate_to_int32(view.depth_offset + v.y)) + depth_bias;
    const float divisor = static_cast<float>(depth);
    const float x = v.x * projection_scale / divisor;
    const float y = (view.height_offset + v.z) * projection_scale / divisor;
    return ScreenPoint{static_cast<int16_t>(truncate_to_int32(x)), static_cast<int16_t>(truncate_to_int32(y))};
}

bool faces_viewer(ScreenPoint u, ScreenPoint v, ScreenPoint w) {
    // 32-bit products, wrapping as they would on the machine the test was made for.
    const int32_t left = static_cast<int32_t>(static_cast<int64_t>(v.x - u.x) * (w.y - u.y));
    const int32_t right = static_cast<int32_t>(static_cast<int64_t>(w.x - u.x) * (v.y - u.y));
    return left > right;
}

uint32_t face_colour(const View& view, const Model& model, int32_t p) {
    if (p == view.selected_polygon) return colour_of_index(p % 32);
    const Vertex& v = view_vertex_of(view, model.polygons[p].corners[1]);
    const float sum = 2.0f * v.y + 2.0f * v.x;
    return colour_of_index(std::llabs(truncate_to_int32(sum)) % 32);
}

void draw_model(View& view, const Model& model, Raster& raster, platform::PageView page,
                uint32_t& current_colour, platform::Machine* machine) {
    reset_spans(raster);
    for (int32_t i = 1; i <= model.vertex_count; ++i)
        view.screen_points[i] = project_vertex(view, view.view_vertices[i]);

    for (int32_t p = 0; p < model.polygon_count; ++p) {
        const Polygon& polygon = model.polygons[p];
        if (!faces_viewer(point_of(view, polygon.corners[0]), point_of(view, polygon.corners[1]),
                          point_of(view, polygon.corners[2])))
            continue;
        const uint32_t colour = face_colour(view, model, p);
        const int k = polygon.corner_count;
        for (int j = 1; j <= k; ++j) {
            current_colour = colour;
            const ScreenPoint& from = point_of(view, polygon.corners[j - 1]);
            const ScreenPoint& to = point_of(view, polygon.corners[j == k ? 0 : j]);
            // Each edge once: only from the face that runs upward along it.
            if (from.y > to.y) {
                platform::Stroke stroke(machine, platform::StrokeKind::model, from.x + screen_offset_x,
                                        from.y + screen_offset_y, to.x + screen_offset_x, to.y + screen_offset_y,
                                        colour, draw_mode::model);
                draw_line(raster, page, from.x + screen_offset_x, from.y + screen_offset_y, to.x + screen_offset_x,
                          to.y + screen_offset_y, colour, draw_mode::model);
            }
        }
    }
}

}  // namespace brenna
