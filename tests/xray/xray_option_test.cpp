// --xray end to end: the executables write strokes.txt, the pictures after
// every Nth stroke and the GIF, and the last picture is the screenshot of
// the same frame, pixel for pixel and colour for colour (both are written
// by one PNG writer, so equal pictures are equal files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct XrayCase {
    const char* name;
    const char* executable;
    const char* frame;
    const char* every;
};

std::ostream& operator<<(std::ostream& os, const XrayCase& c) { return os << c.name; }

// F1 on the first frame: the grey palette, so the pictures are not black.
const XrayCase xray_cases[] = {
    {"brenna", BRENNA_EXE, "20", "50"},
    {"quillo", QUILLO_EXE, "20", "50"},
    {"dorvex", DORVEX_EXE, "20", "500"},
    {"talpin", TALPIN_EXE, "20", "50"},
    {"quillo_first_frame", QUILLO_EXE, "1", "1"},
};

class XrayRun : public ::testing::TestWithParam<XrayCase> {};

TEST_P(XrayRun, LastPictureIsTheScreenshotOfItsFrame) {
    const XrayCase& c = GetParam();
    const fs::path folder = fs::path(WORK_DIR) / c.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "f1.txt") << "1 down F1\n2 up F1\n";
    const std::string frame = c.frame;
    const bad_input::Outcome run = bad_input::run_program(
        c.executable,
        {"--headless", "--frames", std::to_string(std::stoi(frame) + 2), "--input", "f1.txt",
         "--xray", frame + ":x", "--xray-every", c.every, "--xray-gif", "x.gif", "--screenshot", frame + ":shot.png"},
        folder.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // strokes.txt: a comment line, then strokes 1 to N.
    std::istringstream lines(read_file(folder / "x" / "strokes.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind("# frame " + frame + ",", 0), 0u) << line;
    std::size_t strokes = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::size_t number = 0;
        words >> number;
        EXPECT_EQ(number, ++strokes) << line;
    }
    ASSERT_GT(strokes, 0u);

    // Pictures: 00000.png (the page before), every Nth, and the last.
    const std::size_t every = std::stoul(c.every);
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder / "x")) pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, strokes / every + 1 + (strokes % every != 0 ? 1 : 0));
    char last[32];
    std::snprintf(last, sizeof last, "%05zu.png", strokes);
    const std::string picture = read_file(folder / "x" / last), shot = read_file(folder / "shot.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(picture == shot) << last << " differs from the screenshot of frame " << frame;

    EXPECT_EQ(read_file(folder / "x.gif").substr(0, 6), "GIF89a");
}

INSTANTIATE_TEST_SUITE_P(Programs, XrayRun, ::testing::ValuesIn(xray_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
