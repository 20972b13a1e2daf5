// The shipped aircraft model: within the loader's limits, closed and
// consistently wound (every edge once in each direction), every body
// wound so its faces run clockwise on the screen when they face the eye.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "brenna/model_file.h"
#include "brenna/model_view.h"

namespace {

using brenna::Model;
using brenna::Vertex;

class Aircraft : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(brenna::load_model(BRENNA_MODEL_FILE, *model, error)) << error;
    }
    std::unique_ptr<Model> model = std::make_unique<Model>();
};

TEST_F(Aircraft, IsAFewHundredVerticesAndFacesOfAtMostTenCorners) {
    EXPECT_GT(model->vertex_count, 50);
    EXPECT_LE(model->vertex_count, 400);
    EXPECT_GT(model->polygon_count, 50);
    EXPECT_LE(model->polygon_count, 400);
    for (int p = 0; p < model->polygon_count; ++p) {
        EXPECT_GE(model->polygons[p].corner_count, 3) << p;
        EXPECT_LE(model->polygons[p].corner_count, 10) << p;
    }
}

TEST_F(Aircraft, EveryEdgeAppearsOnceInEachDirection) {
    std::map<std::pair<int, int>, int> directed;
    for (int p = 0; p < model->polygon_count; ++p) {
        const brenna::Polygon& poly = model->polygons[p];
        for (int j = 0; j < poly.corner_count; ++j)
            ++directed[{poly.corners[j], poly.corners[(j + 1) % poly.corner_count]}];
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "->" << edge.second;
        auto back = directed.find({edge.second, edge.first});
        ASSERT_NE(back, directed.end()) << "no edge " << edge.second << "->" << edge.first;
    }
}

Vertex minus(const Vertex& a, const Vertex& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vertex cross(const Vertex& a, const Vertex& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vertex& a, const Vertex& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Bodies are the groups of faces that share vertices.
std::vector<int> body_of_each_face(const Model& m) {
    std::vector<int> parent(static_cast<size_t>(m.vertex_count) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (int p = 0; p < m.polygon_count; ++p)
        for (int j = 1; j < m.polygons[p].corner_count; ++j)
            parent[find(m.polygons[p].corners[j])] = find(m.polygons[p].corners[0]);
    std::vector<int> body;
    for (int p = 0; p < m.polygon_count; ++p) body.push_back(find(m.polygons[p].corners[0]));
    return body;
}

// With the screen's y growing downward, clockwise corners have a cross
// product that points away from the eye, that is into a closed body: each
// body's signed volume, summed over its faces in corner order, is negative.
TEST_F(Aircraft, EveryBodyIsWoundInward) {
    std::vector<int> body = body_of_each_face(*model);
    std::map<int, double> volume;
    for (int p = 0; p < model->polygon_count; ++p) {
        const brenna::Polygon& poly = model->polygons[p];
        const Vertex& a = model->file_vertices[poly.corners[0]];
        for (int j = 1; j + 1 < poly.corner_count; ++j)
            volume[body[p]] += dot(a, cross(model->file_vertices[poly.corners[j]], model->file_vertices[poly.corners[j + 1]]));
    }
    EXPECT_GE(volume.size(), 10u);  // fuselage, canopy, intakes, wings, canards, strakes, fin
    for (const auto& [root, v] : volume) EXPECT_LT(v, 0) << "body of vertex " << root;
}

// Through the program's own projection and facing test: at several angles
// a face is drawn exactly when its outward side turns toward the eye, which
// sits at (0, 54, -20) for the start offsets.
TEST_F(Aircraft, FacesTowardTheEyeAreTheOnesDrawn) {
    auto view = std::make_unique<brenna::View>();
    const Vertex eye{0, 54, -20};
    int checked = 0;
    for (float roll : {0.0f, 0.7f, 3.0f, 4.5f})
        for (float pitch : {0.0f, -0.6f, 0.9f}) {
            view->roll_angle = roll;
            view->pitch_angle = pitch;
            brenna::rotate_model(*view, *model);
            for (int p = 0; p < model->polygon_count; ++p) {
                const brenna::Polygon& poly = model->polygons[p];
                const Vertex& u = view->view_vertices[poly.corners[0]];
                const Vertex& v = view->view_vertices[poly.corners[1]];
                const Vertex& w = view->view_vertices[poly.corners[2]];
                Vertex outward = cross(minus(w, u), minus(v, u));
                Vertex to_eye = minus(eye, u);
                double c = dot(outward, to_eye) /
                           std::sqrt(dot(outward, outward) * dot(to_eye, to_eye));
                // Oblique faces and slivers a few pixels wide can turn over
                // when their points are truncated to whole pixels and depths.
                if (std::abs(c) < 0.3 || u.y > 45 || v.y > 45 || w.y > 45) continue;
                brenna::ScreenPoint su = brenna::project_vertex(*view, u), sv = brenna::project_vertex(*view, v),
                                    sw = brenna::project_vertex(*view, w);
                int area = (sv.x - su.x) * (sw.y - su.y) - (sw.x - su.x) * (sv.y - su.y);
                if (std::abs(area) < 100) continue;
                EXPECT_EQ(brenna::faces_viewer(su, sv, sw), c > 0)
                    << "face " << p << " roll " << roll << " pitch " << pitch << " cosine " << c;
                ++checked;
            }
        }
    EXPECT_GT(checked, 500);
}

}  // namespace
