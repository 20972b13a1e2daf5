// The aircraft model file "X29.geo" and the tables it fills.
//
// The file is a stream of numbers: vertex count, polygon count, an unused
// number, then x y z for each vertex, then for each polygon its corner
// count and its vertex numbers (1-based). Whitespace only separates
// numbers. The two characters "/n" may follow the header's last number and
// a polygon's last vertex number directly, and a vertex's z after any
// whitespace; they are skipped there, as the formatted reads that define
// the format skip them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brenna {

inline constexpr int vertex_slots = 1024;   // slot 0 stays (0, 0, 0)
inline constexpr int max_vertices = 1023;
inline constexpr int max_polygons = 1024;
inline constexpr int max_corners = 10;
inline constexpr float max_coordinate = 1.0e6f;  // the largest magnitude of x, y or z

struct Vertex {
    float x = 0, y = 0, z = 0;  // x right, y depth, z down the screen
};

struct Polygon {
    int16_t corner_count = 0;
    int16_t corners[max_corners] = {};  // vertex numbers in ring order; 0 beyond the count
};

struct Model {
    Vertex file_vertices[vertex_slots];
    Polygon polygons[max_polygons];
    int32_t vertex_count = 0;
    int32_t polygon_count = 0;
};

// Reads a whole model from text. On failure returns false, leaves `model`
// untouched and sets `error` to "RECORD: PROBLEM" (for example
// "polygon 4: vertex number 40 is outside 1-36").
bool parse_model(std::string_view text, Model& model, std::string& error);

// Reads the file at path. On failure returns false, leaves `model`
// untouched and sets `error` to one line naming the file, the record and
// the problem.
bool load_model(const std::string& path, Model& model, std::string& error);

}  // namespace brenna
