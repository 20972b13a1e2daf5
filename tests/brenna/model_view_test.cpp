// The model view: projection and its truncations, the facing test, the
// face colours, the rotation, and which edges a drawn face puts on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "brenna/model_view.h"
#include "tests/support/test_names.h"

namespace {

using brenna::ScreenPoint;
using brenna::Vertex;
using brenna::View;

// ---- projection ------------------------------------------------------------------

struct ProjectionCase {
    // The expected point is relative to the view's centre; drawing adds 400 to x and 100 to y
    // later. Both values are 16 bits wide, so a wide result wraps.
    const char* name;
    Vertex v;
    float depth_offset, height_offset;
    int16_t x, y;
};

void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

class Projection : public ::testing::TestWithParam<ProjectionCase> {};

// Compares exactly, because the point is made of truncated whole numbers.
TEST_P(Projection, GivesTheScreenPointBeforeTheOffsets) {
    const ProjectionCase c = GetParam();
    auto view = std::make_unique<View>();
    view->depth_offset = c.depth_offset;
    view->height_offset = c.height_offset;
    ScreenPoint p = brenna::project_vertex(*view, c.v);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
}

// The cases fit depth = |y + depth_offset| + 4, truncated, then x * 500 / depth and (z +
// height_offset) * 500 / depth. For the origin that is depth 54 and 20 * 500 / 54 = 185. The added
// 4 keeps the divisor above zero. In the wide case 100000 * 500 / 4 is 12500000, whose low 16 bits
// read as -17376; 0x80000000 has low bits of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Projection,
    ::testing::Values(
        ProjectionCase{"origin: depth 54, drawn at (400, 285)", {0, 0, 0}, -50, 20, 0, 185},
        ProjectionCase{"x 54 at depth 54", {54, 0, 0}, -50, 20, 500, 185},
        ProjectionCase{"y 50: the smallest depth, 4", {4, 50, 0}, -50, 20, 500, 2500},
        ProjectionCase{"y 150: depth 104", {104, 150, 0}, -50, 20, 500, 96},
        ProjectionCase{"y -50: the same depth 104, mirrored", {104, -50, 0}, -50, 20, 500, 96},
        ProjectionCase{"depth truncates toward zero from above", {4, 50.9f, 0}, -50, 20, 500, 2500},
        ProjectionCase{"depth truncates toward zero from below", {4, 49.1f, 0}, -50, 20, 500, 2500},
        ProjectionCase{"screen point truncates toward zero", {-1, 0, -21}, -50, 20, -9, -9},
        ProjectionCase{"low 16 bits of a wide point", {100000, 50, 0}, -50, 20, -17376, 2500},
        ProjectionCase{"beyond 32 bits the conversion gives 0x80000000", {0, 50, 0}, -50, 1e9f, 0, 0},
        ProjectionCase{"the offsets move depth and height", {0, 0, 0}, -30, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return test_support::test_name(info.param.name); });

TEST(Truncation, IsTowardZeroAndSaturatesLikeTheProcessor) {
    EXPECT_EQ(brenna::truncate_to_int32(-15.9f), -15);
    EXPECT_EQ(brenna::truncate_to_int32(15.9f), 15);
    // One above the largest int32_t, this gives the smallest value and not the nearest limit. A
    // plain C++ cast has no defined result here or for NaN, so callers depend on the function for
    // a fixed answer.
    EXPECT_EQ(brenna::truncate_to_int32(2147483648.0f), INT32_MIN);
    EXPECT_EQ(brenna::truncate_to_int32(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(brenna::truncate_to_int32(NAN), INT32_MIN);
}

// ---- facing test -------------------------------------------------------------------

TEST(FacingTest, DrawsOnlyFacesWhoseFirstThreeCornersRunClockwise) {
    // The sign of (v - u) x (w - u) decides, with y growing downwards: the first case gives 50 *
    // 50 = 2500 and is drawn, its mirror gives -2500. Zero is not drawn, which covers collinear
    // and coinciding corners. In the last case 2400000000 wraps to -1894967296.
    struct Case { ScreenPoint u, v, w; bool drawn; };
    for (Case c : {Case{{0, 0}, {50, 0}, {0, 50}, true},      // right, then down-left: clockwise
                   Case{{0, 0}, {0, 50}, {50, 0}, false},     // the same face seen from behind
                   Case{{0, 0}, {10, 10}, {20, 20}, false},   // collinear
                   Case{{5, 5}, {5, 5}, {9, 1}, false},       // two corners on one point
                   // products beyond 32 bits wrap: 40000 * 60000 reads as a negative number
                   Case{{-20000, -30000}, {20000, -30000}, {-20000, 30000}, false}}) {
        EXPECT_EQ(brenna::faces_viewer(c.u, c.v, c.w), c.drawn)
            << c.v.x << "," << c.v.y << " " << c.w.x << "," << c.w.y;
    }
}

// ---- colours -----------------------------------------------------------------------

TEST(FaceColour, FollowsTheSecondCornerOrTheSelectedNumber) {
    auto model = std::make_unique<brenna::Model>();
    auto view = std::make_unique<View>();
    model->vertex_count = 2;
    model->polygon_count = 40;
    model->file_vertices[2] = Vertex{3.25f, -10.75f, 0};
    // Vertex 2 is the second corner of all forty polygons, so those not selected must share one
    // colour and a difference can come from the selection alone.
    for (int p = 0; p < 40; ++p) {
        model->polygons[p].corner_count = 3;
        model->polygons[p].corners[0] = 1;
        model->polygons[p].corners[1] = 2;
        model->polygons[p].corners[2] = 1;
    }
    brenna::initialise_view(*view, *model);
    view->selected_polygon = 33;
    // |trunc(2 * -10.75 + 2 * 3.25)| mod 32 = 15: pixels 60 and 15.
    EXPECT_EQ(brenna::face_colour(*view, *model, 5), 3900u);
    // A colour is two pixels in one number, 4 * m in the low byte and m in the next: 1 gives 4 +
    // 256 = 260, and 15 gives 60 + 3840 = 3900.
    EXPECT_EQ(brenna::face_colour(*view, *model, 33), 260u);  // 33 mod 32 = 1: pixels 4 and 1
    // Zero is an ordinary selection, polygon 0, and not a sign for none; its colour is 0.
    view->selected_polygon = 0;
    EXPECT_EQ(brenna::face_colour(*view, *model, 0), 0u);
    // One below the first number, one past the last and one far beyond: none matches a polygon, so
    // each face falls back to its second corner's colour.
    for (int32_t nothing : {-1, 40, 1000})  {
        view->selected_polygon = nothing;
        for (int p = 0; p < 40; ++p) EXPECT_EQ(brenna::face_colour(*view, *model, p), 3900u);
    }
    model->file_vertices[2] = Vertex{20.0f, 0.5f, 0};  // 41 mod 32 = 9
    // The model vertex has changed, so the view's copy is made again before a colour is asked for.
    brenna::initialise_view(*view, *model);
    EXPECT_EQ(brenna::face_colour(*view, *model, 3), 9u * 4 + 9u * 256);
}

// ---- rotation ----------------------------------------------------------------------

TEST(Rotation, IsAbsoluteAndKeepsEachStepAsAFloat) {
    auto model = std::make_unique<brenna::Model>();
    auto view = std::make_unique<View>();
    model->vertex_count = 2;
    model->file_vertices[1] = Vertex{1.5f, -2.25f, 7.0f};
    model->file_vertices[2] = Vertex{-30.0f, 12.0f, 0.1f};

    // With both angles zero the sines are 0 and the cosines 1, so the result must equal the file
    // vertices exactly.
    view->roll_angle = 0;
    view->pitch_angle = 0;
    brenna::rotate_model(*view, *model);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(view->view_vertices[i].x, model->file_vertices[i].x);
        EXPECT_EQ(view->view_vertices[i].y, model->file_vertices[i].y);
        EXPECT_EQ(view->view_vertices[i].z, model->file_vertices[i].z);
    }

    view->roll_angle = 3.0f;
    view->pitch_angle = -0.5f;
    brenna::rotate_model(*view, *model);
    const Vertex& f = model->file_vertices[1];
    const double a = 3.0, b = -0.5;
    // The sums are done in double and rounded to float after the first turn. The second turn
    // starts from the rounded z1; carrying the double through could change the last bit and break
    // the exact comparisons below.
    const float x1 = static_cast<float>(f.z * std::sin(a) + f.x * std::cos(a));
    const float z1 = static_cast<float>(f.z * std::cos(a) - f.x * std::sin(a));
    EXPECT_EQ(view->view_vertices[1].x, x1);
    EXPECT_EQ(view->view_vertices[1].y, static_cast<float>(f.y * std::cos(b) + static_cast<double>(z1) * std::sin(b)));
    EXPECT_EQ(view->view_vertices[1].z, static_cast<float>(-f.y * std::sin(b) + static_cast<double>(z1) * std::cos(b)));
    // A half turn of roll mirrors x and z.
    view->roll_angle = static_cast<float>(M_PI);
    view->pitch_angle = 0;
    brenna::rotate_model(*view, *model);
    // The float nearest to pi is not pi itself, so its sine is slightly off zero and a tolerance
    // is needed here.
    EXPECT_NEAR(view->view_vertices[2].x, 30.0f, 1e-5);
    EXPECT_NEAR(view->view_vertices[2].z, -0.1f, 1e-5);

    // Each call starts again from the file vertices, so a hundred repeats give the same bits.
    // Rotating the previous result would turn the model further on each call.
    const Vertex once = view->view_vertices[2];
    for (int i = 0; i < 100; ++i) brenna::rotate_model(*view, *model);
    EXPECT_EQ(view->view_vertices[2].x, once.x);
    EXPECT_EQ(view->view_vertices[2].z, once.z);
}

TEST(InitialiseView, CopiesTheFileVerticesUnrotatedThoughTheRollStartsAtThree) {
    auto model = std::make_unique<brenna::Model>();
    auto view = std::make_unique<View>();
    model->vertex_count = 1;
    model->file_vertices[1] = Vertex{1, 2, 3};
    // Had the roll been applied, x would be 3 * sin 3 + 1 * cos 3, about -0.57, and not 1.
    brenna::initialise_view(*view, *model);
    EXPECT_EQ(view->roll_angle, 3.0f);
    EXPECT_EQ(view->view_vertices[1].x, 1.0f);
    EXPECT_EQ(view->view_vertices[1].z, 3.0f);
}

// ---- drawing -----------------------------------------------------------------------

// One triangle whose screen points are T (0, 0), B (16, 40), L (-30, 20)
// with depth 50 and no height offset: scale 10 per unit.
class DrawModel : public ::testing::Test {
  protected:
    // The page and the erase lists must be set up before anything is drawn. The depth is |0 - 46|
    // + 4 = 50, which gives the scale 500 / 50 = 10, so B at (1.6, 4) lands on (16, 40).
    void SetUp() override {
        ASSERT_TRUE(display::setup(machine, raster->frame, display::mode_800x600));
        model->vertex_count = 3;
        model->file_vertices[1] = Vertex{0, 0, 0};     // T
        model->file_vertices[2] = Vertex{1.6f, 0, 4};  // B
        model->file_vertices[3] = Vertex{-3, 0, 2};    // L
        model->polygon_count = 1;
        set_face(0, 1, 2, 3);
        brenna::initialise_view(*view, *model);
        view->depth_offset = -46;
        view->height_offset = 0;
        // No polygon has number -1, so the colour comes from the face's second corner.
        view->selected_polygon = -1;
    }
    // The order of the corners matters twice: it decides which way the face looks, and b, as the
    // second corner, supplies the colour. The arguments are vertex numbers from 1.
    void set_face(int p, int a, int b, int c) {
        model->polygons[p].corner_count = 3;
        model->polygons[p].corners[0] = static_cast<int16_t>(a);
        model->polygons[p].corners[1] = static_cast<int16_t>(b);
        model->polygons[p].corners[2] = static_cast<int16_t>(c);
    }
    // Looks at page 0, the page that receives the drawing in this fixture.
    size_t count_pixels(uint8_t value) const {
        size_t n = 0;
        for (int i = 0; i < 800 * 600; ++i) n += machine.page_bytes(0)[i] == value;
        return n;
    }

    platform::Machine machine;
    std::unique_ptr<brenna::Raster> raster = std::make_unique<brenna::Raster>();
    std::unique_ptr<brenna::Model> model = std::make_unique<brenna::Model>();
    std::unique_ptr<View> view = std::make_unique<View>();
};

TEST_F(DrawModel, AClockwiseTriangleDrawsExactlyItsUpwardRunningEdges) {
    // A value no face here produces, to show that draw_model replaces it.
    uint32_t current = 12345;
    brenna::draw_model(*view, *model, *raster, display::draw_page(machine, raster->frame), current);
    // m = trunc(2 * 0 + 2 * 1.6) = 3: colour 12 + 768, pixels 12 and 3.
    EXPECT_EQ(current, 780u);
    const auto& list = raster->frame.list_a;
    // Edges run from each corner to the next, and one is drawn if its y decreases. Slot 0 of the
    // list is not used, so the first edge sits in slot 1, already moved by 400 and 100: B (16, 40)
    // is stored as (416, 140).
    ASSERT_EQ(list.count(), 2);  // T -> B runs down: not drawn
    EXPECT_EQ(list.x1[1], 416);  // B -> L
    EXPECT_EQ(list.y1[1], 140);
    EXPECT_EQ(list.x2[1], 370);
    EXPECT_EQ(list.y2[1], 120);
    EXPECT_EQ(list.x1[2], 370);  // L -> T
    EXPECT_EQ(list.y1[2], 120);
    EXPECT_EQ(list.x2[2], 400);
    EXPECT_EQ(list.y2[2], 100);
    // Two 21-row edges, one 2-pixel dash a row; on row 120 the second
    // edge's dash (at column 371, its walk rounded) covers the first's pixel 3.
    EXPECT_EQ(count_pixels(12), 42u);
    // 2 edges of 21 rows give 42 dashes of two pixels. One pixel 3 is covered, which leaves 41,
    // and 42 + 41 = 83 pixels differ from the background.
    EXPECT_EQ(count_pixels(3), 41u);
    EXPECT_EQ(machine.page_bytes(0)[120 * 800 + 370], 12);
    EXPECT_EQ(machine.page_bytes(0)[120 * 800 + 372], 3);
    EXPECT_EQ(count_pixels(0xFF), 800u * 600 - 83);
    EXPECT_EQ(view->screen_points[0].x, 0);
    EXPECT_EQ(view->screen_points[0].y, 0);
    // The triangle covers rows 100 to 140: row 130 has a recorded span, while row 99, just above
    // it, has none.
    EXPECT_NE(raster->spans[130].high, 0u);
    EXPECT_EQ(raster->spans[99].high, 0u);
}

TEST_F(DrawModel, ABackFaceDrawsNothingAndLeavesTheCurrentColour) {
    // Swapping the last two corners turns the product from 1520 into -1520, so the same triangle
    // now faces away.
    set_face(0, 1, 3, 2);
    // A leftover span on a row the triangle does not touch. It must be cleared although no face is
    // drawn, or old extents would carry over into the next frame.
    raster->spans[10] = brenna::Span{5, 3};
    uint32_t current = 12345;
    brenna::draw_model(*view, *model, *raster, display::draw_page(machine, raster->frame), current);
    EXPECT_EQ(current, 12345u);
    EXPECT_EQ(raster->frame.list_a.count(), 0);
    EXPECT_EQ(raster->spans[10].high, 0u);  // reset all the same
    EXPECT_EQ(raster->spans[10].low, 0xFFFFFFFFu);
}

TEST_F(DrawModel, SharedEdgesOfTwoFrontFacesAreDrawnOnce) {
    // A fourth point right of T-B makes a second clockwise face T, R, B
    // sharing the edge T-B, which runs upward in it.
    model->vertex_count = 4;
    model->file_vertices[4] = Vertex{4, 0, 1};
    model->polygon_count = 2;
    set_face(1, 1, 4, 2);
    // The view needs the fourth vertex too. The pixel numbers below hold only if this call leaves
    // the depth and height offsets from SetUp in place.
    brenna::initialise_view(*view, *model);
    uint32_t current = 0;
    brenna::draw_model(*view, *model, *raster, display::draw_page(machine, raster->frame), current);
    const auto& list = raster->frame.list_a;
    int shared = 0;
    // Looks for the shared edge in both directions, so a second drawing from T to B would be
    // counted as well. Two clockwise neighbours run along a shared edge in opposite directions, so
    // it goes upward in just one of them.
    for (int s = 1; s <= list.count(); ++s)
        shared += (list.x1[s] == 416 && list.y1[s] == 140 && list.x2[s] == 400 && list.y2[s] == 100) ||
                  (list.x1[s] == 400 && list.y1[s] == 100 && list.x2[s] == 416 && list.y2[s] == 140);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(list.count(), 3);  // B-L, L-T and B-T; T-R runs down, R-B runs down
}

TEST_F(DrawModel, TheSelectedFaceKeepsItsNumbersColour) {
    view->selected_polygon = 0;
    uint32_t current = 1;
    brenna::draw_model(*view, *model, *raster, display::draw_page(machine, raster->frame), current);
    EXPECT_EQ(current, 0u);
    // Colour 0 makes both pixels of a dash 0, so the overlap on row 120 no longer shows and all 83
    // pixels count as one value.
    EXPECT_EQ(count_pixels(0), 83u);
}

}  // namespace
