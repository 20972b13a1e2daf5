// The model loader: the number formats and the "/n" pairs the file may
// carry, the records it fills, and the errors that stop the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "brenna/model_file.h"
#include "tests/support/test_names.h"

namespace {

using brenna::Model;

// Returns null when the text is refused. It also checks that the result and the message agree:
// success leaves the message empty, and failure must fill it. Callers that want the message pass
// error_out.
std::unique_ptr<Model> parse(const std::string& text, std::string* error_out = nullptr) {
    auto model = std::make_unique<Model>();
    std::string error;
    bool ok = brenna::parse_model(text, *model, error);
    if (error_out) *error_out = error;
    EXPECT_EQ(ok, error.empty()) << error;
    return ok ? std::move(model) : nullptr;
}

// The smallest useful model: three vertices, one polygon, an unused third header number, then the
// records. Corners count vertices from 1.
const char* triangle = "3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 1 2 3\n";

// Vertices are stored from slot 1, so file_vertices[2] is the second vertex in the file, while
// polygons start at 0. Corner slots past the corner count have to stay 0.
void expect_triangle(const Model& m) {
    EXPECT_EQ(m.vertex_count, 3);
    EXPECT_EQ(m.polygon_count, 1);
    EXPECT_EQ(m.file_vertices[2].x, 1.0f);
    EXPECT_EQ(m.file_vertices[3].z, 1.0f);
    EXPECT_EQ(m.polygons[0].corner_count, 3);
    EXPECT_EQ(m.polygons[0].corners[0], 1);
    EXPECT_EQ(m.polygons[0].corners[1], 2);
    EXPECT_EQ(m.polygons[0].corners[2], 3);
    EXPECT_EQ(m.polygons[0].corners[3], 0);
}

// ---- formats that load ---------------------------------------------------------

class SameTriangle : public ::testing::TestWithParam<const char*> {};

TEST_P(SameTriangle, LoadsIdentically) {
    auto m = parse(GetParam());
    ASSERT_TRUE(m);
    expect_triangle(*m);
}

// Line breaks carry no meaning: the one-line layout splits into three header numbers, nine
// coordinates, then a count and its corners. Reading ends with the last corner the header calls
// for, which is why trailing words do no harm.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SameTriangle,
    ::testing::Values("3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 1 2 3\n",
                      // "/n" right after the header, each vertex and the polygon
                      "3 1 0/n\n0 0 0/n\n1 0 0/n\n0 0 1/n\n3 1 2 3/n\n",
                      // after a vertex's z it may also follow whitespace
                      "3 1 0/n 0 0 0 /n 1 0 0\t/n 0 0 1\n/n 3 1 2 3/n",
                      "3 1 0 0 0 0 1 0 0 0 0 1 3 1 2 3",              // one line
                      "  3\t1 \r\n 0\n\n0.0 -0 +0\n1. 0 .0\n0 0 1e0\n3 1 2 3",
                      "3 1 77\n0 0 0\n1 0 0\n0 0 1\n3 1 2 3\n",       // the third number is unused
                      "3 1 -5\n0 0 0\n1 0 0\n0 0 1\n3 +1 2 3 trailing words are never read"));

TEST(ModelFile, RealsTakeSignsFractionsAndExponents) {
    // The header asks for four vertices and no polygons, so the text ends after the twelfth
    // coordinate. A leading zero does not mean octal: 007 is 7.
    auto m = parse("4 0 0\n-2.5 +3. .25\n1e2 1.5E-1 -4e+1\n007 0.1 1e-50\n1.0 2.0 3.0\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->file_vertices[1].x, -2.5f);
    EXPECT_EQ(m->file_vertices[1].y, 3.0f);
    EXPECT_EQ(m->file_vertices[1].z, 0.25f);
    EXPECT_EQ(m->file_vertices[2].x, 100.0f);
    EXPECT_EQ(m->file_vertices[2].y, 0.15f);
    EXPECT_EQ(m->file_vertices[2].z, -40.0f);
    EXPECT_EQ(m->file_vertices[3].x, 7.0f);
    EXPECT_EQ(m->file_vertices[3].y, 0.1f);  // rounded to the nearest float
    // 1e-50 is below the smallest float and becomes 0 without an error, unlike 1e999, which is
    // refused as out of range.
    EXPECT_EQ(m->file_vertices[3].z, 0.0f);
    EXPECT_EQ(m->file_vertices[0].x, 0.0f);  // slot 0 stays at the origin
}

// Ten is the largest corner count accepted; eleven is among the errors below.
TEST(ModelFile, TenCornersAreAllStored) {
    std::string text = "10 1 0\n";
    for (int i = 0; i < 10; ++i) text += std::to_string(i) + " 0 0\n";
    text += "10 1 2 3 4 5 6 7 8 9 10/n\n";
    auto m = parse(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->polygons[0].corner_count, 10);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(m->polygons[0].corners[j], j + 1);
}

// In "0 2" the 2 still goes into corners[0]. Were it left unread, it would be taken for the next
// record's corner count and all that follows would shift by one number. The count is stored as
// given, negative too, so a loop up to corner_count does nothing.
TEST(ModelFile, ARecordWithNoCornersStillConsumesOneVertexNumber) {
    for (const char* count : {"0", "-3"}) {
        auto m = parse(std::string("3 2 0\n0 0 0\n1 0 0\n0 0 1\n") + count + " 2\n3 1 2 3\n");
        ASSERT_TRUE(m) << count;
        EXPECT_EQ(m->polygons[0].corner_count, std::stoi(count));
        EXPECT_EQ(m->polygons[0].corners[0], 2);
        EXPECT_EQ(m->polygons[1].corner_count, 3);
        EXPECT_EQ(m->polygons[1].corners[2], 3);
    }
}

// Both counts are at their limits. The last polygon is number 1023, and its third corner is 1023 %
// 1023 + 1 = 1; the modulo keeps each number within 1 to 1023.
TEST(ModelFile, TheLargestTablesLoad) {
    std::string text = "1023 1024 0\n";
    for (int i = 0; i < 1023; ++i) text += "1 2 3\n";
    for (int p = 0; p < 1024; ++p) text += "3 1 1023 " + std::to_string(p % 1023 + 1) + "\n";
    auto m = parse(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->vertex_count, 1023);
    EXPECT_EQ(m->polygons[1023].corners[2], 1023 % 1023 + 1);
}

// ---- errors ------------------------------------------------------------------

struct Bad {
    const char* text;
    const char* message;  // the whole message: record, line, problem
};

// GoogleTest finds this by name and prints the message; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const Bad& c, std::ostream* os) { *os << c.message; }

class BadFile : public ::testing::TestWithParam<Bad> {};

// The 42 and the 9.0 are marks that a refused text must leave in place. Some cases fail as late as
// the last polygon, so the loader may not write into the caller's model until the whole text has
// been accepted.
TEST_P(BadFile, IsRefusedWithOneLineNamingTheRecordAndLeavesTheModelAlone) {
    auto model = std::make_unique<Model>();
    model->vertex_count = 42;
    model->file_vertices[1].x = 9.0f;
    std::string error;
    EXPECT_FALSE(brenna::parse_model(GetParam().text, *model, error));
    EXPECT_EQ(error, GetParam().message);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(model->vertex_count, 42);
    EXPECT_EQ(model->file_vertices[1].x, 9.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadFile,
    ::testing::Values(
        Bad{"", "header (line 1): the file ends where the vertex count should be"},
        Bad{"3 1", "header (line 1): the file ends where the third header number should be"},
        Bad{"abc", "header (line 1): expected a whole number for the vertex count, found \"abc\""},
        Bad{"1.5 0 0", "header (line 1): expected a whole number for the polygon count, found \".5\""},
        Bad{"1024 0 0", "header (line 1): vertex count 1024 is outside 0-1023"},
        Bad{"-1 0 0", "header (line 1): vertex count -1 is outside 0-1023"},
        Bad{"0 1025 0", "header (line 1): polygon count 1025 is outside 0-1024"},
        Bad{"99999999999 0 0", "header (line 1): the vertex count 99999999999 is out of range"},
        // "/n" must follow the header's last number directly
        Bad{"3 1 0 /n\n0 0 0\n", "vertex 1 (line 1): expected a number for x, found \"/n\""},
        Bad{"3 1 0\n0 0 0\n1 0\n", "vertex 2 (line 3): the file ends where z should be"},
        Bad{"3 1 0\n0 0 0\n1 0 0\n0 x 1\n", "vertex 3 (line 4): expected a number for y, found \"x\""},
        Bad{"1 0 0\n1e999 0 0\n", "vertex 1 (line 2): x 1e999 is out of range (-1000000 to 1000000)"},
        Bad{"1 0 0\n0 -1000000.5 0\n", "vertex 1 (line 2): y -1000000.5 is out of range (-1000000 to 1000000)"},
        Bad{"1 0 0\n0 0 3.4e38\n", "vertex 1 (line 2): z 3.4e38 is out of range (-1000000 to 1000000)"},
        Bad{"1 0 0\ninf 0 0\n", "vertex 1 (line 2): expected a number for x, found \"inf\""},
        Bad{"3 1 0\n0 0 0\n1 0 0\n0 0 1\n11 1 2 3\n", "polygon 0 (line 5): corner count 11 is above 10"},
        Bad{"3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 1 4 3\n", "polygon 0 (line 5): vertex number 4 of corner 2 is outside 1-3"},
        Bad{"3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 0 2 3\n", "polygon 0 (line 5): vertex number 0 of corner 1 is outside 1-3"},
        Bad{"3 2 0\n0 0 0\n1 0 0\n0 0 1\n3 1 2 3\n3 1 2\n",
            "polygon 1 (line 6): the file ends where a vertex number should be"},
        // after a polygon's last corner "/n" must follow directly, too
        Bad{"3 2 0\n0 0 0\n1 0 0\n0 0 1\n3 1 2 3 /n\n3 1 2 3\n",
            "polygon 1 (line 5): expected a whole number for the corner count, found \"/n\""},
        Bad{"0 1 0\n0 1\n", "polygon 0 (line 2): vertex number 1 of corner 1 is outside 1-0"}),
    [](const ::testing::TestParamInfo<Bad>& info) { return test_support::test_name(info.param.message); });

// ---- the file ------------------------------------------------------------------

TEST(LoadModel, NamesTheFileInEveryMessage) {
    auto model = std::make_unique<Model>();
    std::string error;
    // The folder does not exist, so the open itself fails and the system's own error text ends the
    // message.
    const std::string missing = std::string(BRENNA_TEST_OUTPUT_DIR) + "/no-such-dir/X29.geo";
    EXPECT_FALSE(brenna::load_model(missing, *model, error));
    EXPECT_EQ(error, missing + ": cannot be opened: No such file or directory");

    const std::string path = std::string(BRENNA_TEST_OUTPUT_DIR) + "/broken.geo";
    // The header promises three vertices and the text holds one, so vertex 2 is the first missing.
    // The line given is 2, that of the last number; the newline after it does not count.
    std::ofstream(path) << "3 1 0\n0 0 0\n";
    EXPECT_FALSE(brenna::load_model(path, *model, error));
    EXPECT_EQ(error, path + ": vertex 2 (line 2): the file ends where x should be");

    std::ofstream(path) << triangle;
    // The same model object is filled after two failed loads, so a refusal must not leave it
    // unusable.
    EXPECT_TRUE(brenna::load_model(path, *model, error)) << error;
    expect_triangle(*model);
    std::remove(path.c_str());
}

}  // namespace
