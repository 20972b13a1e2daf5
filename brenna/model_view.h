// The model view: rotates the file vertices by the roll and pitch angles,
// projects them in perspective, keeps the faces whose first three corners
// run clockwise on the screen and draws each of their upward-running edges
// in mode 6, so the terrain drawn afterwards is pushed aside behind the model.
#pragma once

#include <cstdint>

#include "brenna/model_file.h"
#include "brenna/raster.h"

namespace brenna {

// 2 pi / 100, rounded to a 32-bit float: one frame's turn of either angle.
inline constexpr float angle_step = 0.06283186f;
inline constexpr float projection_scale = 500.0f;
inline constexpr int32_t depth_bias = 4;
inline constexpr int32_t screen_offset_x = 400;
inline constexpr int32_t screen_offset_y = 100;

struct ScreenPoint {
    int16_t x = 0, y = 0;  // before the screen offsets
};

struct View {
    Vertex view_vertices[vertex_slots];       // the rotated model, numbered like the file's
    ScreenPoint screen_points[vertex_slots];  // slot 0 is never projected
    float roll_angle = 3.0f;                  // radians, in the screen plane (x-z)
    float pitch_angle = 0.0f;                 // radians, in the y-z plane
    float depth_offset = -50.0f;              // added to y before the division
    float height_offset = 20.0f;              // added to z before projection
    int32_t selected_polygon = 0;             // drawn in a colour fixed by its number
};

// The float-to-integer conversion of the processor: toward zero, and
// 0x80000000 for anything beyond 32 bits.
int32_t truncate_to_int32(float value);

// After loading: the view vertices become an unrotated copy of the file's.
void initialise_view(View& view, const Model& model);

// Recomputes every view vertex afresh from its file vertex and the angles.
void rotate_model(View& view, const Model& model);

// Screen point of one view vertex, before the offsets.
ScreenPoint project_vertex(const View& view, const Vertex& v);

// 32-bit facing test: true when U, V, W run clockwise (screen y down).
bool faces_viewer(ScreenPoint u, ScreenPoint v, ScreenPoint w);

// The colour of polygon p: 4m + 256m, m from the number when selected,
// else from the view vertex of its second corner.
uint32_t face_colour(const View& view, const Model& model, int32_t p);

// Once in every drawn frame, right after the flip: resets the span limits,
// projects every vertex and draws the front faces. current_colour is left
// at the colour of the last drawn face (unchanged if none was drawn).
void draw_model(View& view, const Model& model, Raster& raster, platform::PageView page,
                uint32_t& current_colour, platform::Machine* machine = nullptr);

}  // namespace brenna
