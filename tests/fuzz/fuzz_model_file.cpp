// The "X29.geo" reader fed arbitrary text.
//
// What must hold:
// - a text that is refused leaves the model exactly as it was and gives one
//   non-empty line that names the record ("header", "vertex N",
//   "polygon N") and the line of the file;
// - a text that loads gives counts, corner counts and vertex numbers within
//   the tables (vertex count 0-1023, polygon count 0-1024, corner count at
//   most 10, every corner read between 1 and the vertex count, the unread
//   corner slots 0, vertex slot 0 at the origin), coordinates within
//   +-max_coordinate, and
//   empty records past the counts (nothing left from the model before);
// - the loaded model, written back out in the file's format, loads again to
//   exactly the same tables.
#include <cmath>
#include <memory>
#include <string>

#include "brenna/model_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every byte of a model that no load has written yet.
void fill_with_marker(brenna::Model& model) { std::memset(&model, 0x5A, sizeof model); }

bool same(const brenna::Model& a, const brenna::Model& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string written_out(const brenna::Model& m) {
    std::string text = std::to_string(m.vertex_count) + " " + std::to_string(m.polygon_count) + " 0\n";
    char number[64];
    for (int32_t i = 1; i <= m.vertex_count; ++i) {
        const brenna::Vertex& v = m.file_vertices[i];
        std::snprintf(number, sizeof number, "%.9g %.9g %.9g\n", v.x, v.y, v.z);
        text += number;
    }
    for (int32_t p = 0; p < m.polygon_count; ++p) {
        const brenna::Polygon& polygon = m.polygons[p];
        text += std::to_string(polygon.corner_count);
        const int corners = polygon.corner_count >= 1 ? polygon.corner_count : 1;
        for (int j = 0; j < corners; ++j) text += " " + std::to_string(polygon.corners[j]);
        text += "\n";
    }
    return text;
}

void check_loaded(const brenna::Model& m) {
    FUZZ_CHECK(m.vertex_count >= 0 && m.vertex_count <= brenna::max_vertices, "vertex count out of range");
    FUZZ_CHECK(m.polygon_count >= 0 && m.polygon_count <= brenna::max_polygons, "polygon count out of range");
    const brenna::Vertex& origin = m.file_vertices[0];
    FUZZ_CHECK(origin.x == 0 && origin.y == 0 && origin.z == 0, "vertex slot 0 is not the origin");
    for (int32_t i = 1; i <= m.vertex_count; ++i) {
        const brenna::Vertex& v = m.file_vertices[i];
        FUZZ_CHECK(std::fabs(v.x) <= brenna::max_coordinate && std::fabs(v.y) <= brenna::max_coordinate &&
                       std::fabs(v.z) <= brenna::max_coordinate,
                   "vertex " + std::to_string(i) + " is beyond the coordinate bound");
    }
    for (int32_t p = 0; p < m.polygon_count; ++p) {
        const brenna::Polygon& polygon = m.polygons[p];
        FUZZ_CHECK(polygon.corner_count <= brenna::max_corners, "corner count above 10");
        const int read = polygon.corner_count >= 1 ? polygon.corner_count : 1;
        for (int j = 0; j < brenna::max_corners; ++j) {
            const int16_t corner = polygon.corners[j];
            if (j < read)
                FUZZ_CHECK(corner >= 1 && corner <= m.vertex_count,
                           "polygon " + std::to_string(p) + " has vertex number " + std::to_string(corner));
            else
                FUZZ_CHECK(corner == 0, "a corner slot beyond the count is not 0");
        }
    }
    static const brenna::Model empty{};
    for (int32_t i = m.vertex_count + 1; i < brenna::vertex_slots; ++i)
        FUZZ_CHECK(std::memcmp(&m.file_vertices[i], &empty.file_vertices[i], sizeof(brenna::Vertex)) == 0,
                   "a vertex slot past the count is not empty");
    for (int32_t p = m.polygon_count; p < brenna::max_polygons; ++p)
        FUZZ_CHECK(std::memcmp(&m.polygons[p], &empty.polygons[p], sizeof(brenna::Polygon)) == 0,
                   "a polygon record past the count is not empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto model = std::make_unique<brenna::Model>();
    auto untouched = std::make_unique<brenna::Model>();
    fill_with_marker(*model);
    fill_with_marker(*untouched);
    std::string error;
    if (!brenna::parse_model(text, *model, error)) {
        FUZZ_CHECK(same(*model, *untouched), "a refused file changed the model");
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "the refusal is not one line");
        const bool names_record = error.rfind("header (line ", 0) == 0 || error.rfind("vertex ", 0) == 0 ||
                                  error.rfind("polygon ", 0) == 0;
        FUZZ_CHECK(names_record, "the refusal names no record: " + error);
        return 0;
    }
    check_loaded(*model);

    auto again = std::make_unique<brenna::Model>();
    std::string error_again;
    const std::string rewritten = written_out(*model);
    FUZZ_CHECK(brenna::parse_model(rewritten, *again, error_again), "the model written out does not load: " + error_again);
    FUZZ_CHECK(again->vertex_count == model->vertex_count && again->polygon_count == model->polygon_count,
               "the counts changed on the round trip");
    FUZZ_CHECK(std::memcmp(again->file_vertices, model->file_vertices,
                           sizeof(brenna::Vertex) * static_cast<std::size_t>(model->vertex_count + 1)) == 0,
               "a vertex changed on the round trip");
    FUZZ_CHECK(std::memcmp(again->polygons, model->polygons,
                           sizeof(brenna::Polygon) * static_cast<std::size_t>(model->polygon_count)) == 0,
               "a polygon changed on the round trip");
    return 0;
}
