// The GIF writer, read back with giflib's reader: which frames are kept,
// how long each lasts, and that the composed animation shows exactly the
// colours of every kept picture, through palette changes and a change of
// the screen's size.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <numeric>

#include "platform/run/recording/gif_writer.h"
#include "test_pictures.h"

namespace {

using recording_test::moving_picture;
using recording_test::TempDir;

struct Shown {
    int delay;
    std::vector<uint32_t> rgb;  // the composed canvas after the image
};

uint32_t colour(const GifColorType& c) { return static_cast<uint32_t>(c.Red) << 16 | c.Green << 8 | c.Blue; }

std::vector<uint32_t> rgb_of(const platform::Picture& p) {
    std::vector<uint32_t> out(p.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const uint8_t* c = p.palette[p.pixels[i]];
        out[i] = static_cast<uint32_t>(c[0]) << 16 | c[1] << 8 | c[2];
    }
    return out;
}

// Plays the GIF as a viewer does (every image drawn over the last, its
// transparent pixels leaving the canvas alone).
std::vector<Shown> play(const std::string& path, int& width, int& height) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    width = gif->SWidth;
    height = gif->SHeight;
    std::vector<uint32_t> canvas(static_cast<std::size_t>(width) * height, 0);
    std::vector<Shown> shown;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                int index = image.RasterBits[y * image.ImageDesc.Width + x];
                if (index == control.TransparentColor) continue;
                canvas[static_cast<std::size_t>(image.ImageDesc.Top + y) * width + image.ImageDesc.Left + x] =
                    colour(map->Colors[index]);
            }
        shown.push_back({control.DelayTime, canvas});
    }
    DGifCloseFile(gif, &error);
    return shown;
}

// The frames a GIF at fps pictures a second takes from a display at hz,
// and their delays: picture n is the frame on screen n / fps seconds after
// the first, and starts at floor(100 n / fps) hundredths.
struct Sampling {
    const char* name;
    int hz, fps;
    std::vector<int> given;  // the frames handed to the writer
    std::vector<int> kept;   // the frame each picture shows
    std::vector<int> delays;
};

std::ostream& operator<<(std::ostream& os, const Sampling& c) { return os << c.name; }

std::vector<int> frames(int from, int to) {
    std::vector<int> out(static_cast<std::size_t>(to - from + 1));
    std::iota(out.begin(), out.end(), from);
    return out;
}

const Sampling samplings[] = {
    {"EveryThirdFrameAt20", 60, 20, frames(1, 13), {1, 4, 7, 10, 13}, {5, 5, 5, 5, 5}},
    {"AlternatingDelaysAt30", 60, 30, frames(1, 12), {1, 3, 5, 7, 9, 11}, {3, 3, 4, 3, 3, 4}},
    {"UnevenFramesEvenDelaysAt25", 60, 25, frames(1, 13), {1, 3, 5, 8, 10, 13}, {4, 4, 4, 4, 4, 4}},
    {"EveryFrameAt50Hz", 50, 50, frames(1, 6), {1, 2, 3, 4, 5, 6}, {2, 2, 2, 2, 2, 2}},
    {"FasterThanTheDisplayMerges", 25, 50, frames(1, 4), {1, 2, 3, 4}, {4, 4, 4, 4}},
    {"SeventyHertz", 70, 20, frames(1, 15), {1, 4, 8, 11, 15}, {5, 5, 5, 5, 5}},
    // A capture from the window: it starts late and may miss frames; the
    // picture due at a missed frame is the one before it.
    {"LateStartWithGaps", 60, 20, {100, 101, 102, 105, 106, 107, 108, 109, 110, 111, 112},
     {100, 102, 106, 109, 112}, {5, 5, 5, 5, 5}},
};

class GifSampling : public ::testing::TestWithParam<Sampling> {};

TEST_P(GifSampling, TakesTheFrameOnScreenAtEachPictureAndAveragesTheRate) {
    const Sampling& c = GetParam();
    TempDir dir(std::string("gif-sampling-") + c.name);
    std::string path = dir / "run.gif";
    platform::GifWriter writer;
    ASSERT_EQ(writer.open(path, c.hz, c.fps), "");
    auto picture_of = [](int k) { return moving_picture(64, 48, k, k >= 7 ? 5 : 0); };  // the DAC changes at 7
    for (int k : c.given) writer.add(static_cast<uint64_t>(k), picture_of(k));
    ASSERT_EQ(writer.finish(), "");
    EXPECT_EQ(writer.frames_written(), static_cast<int>(c.kept.size()));

    int width = 0, height = 0;
    std::vector<Shown> shown = play(path, width, height);
    ASSERT_EQ(shown.size(), c.kept.size());
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].delay, c.delays[i]) << "picture " << i;
        EXPECT_EQ(shown[i].rgb, rgb_of(picture_of(c.kept[i]))) << "picture " << i << ", frame " << c.kept[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, GifSampling, ::testing::ValuesIn(samplings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifWriter, StillFramesMergeAndASizeChangeShowsTopLeft) {
    TempDir dir("gif-still");
    std::string path = dir / "still.gif";
    platform::GifWriter writer;
    ASSERT_EQ(writer.open(path, 25), "");  // 4 hundredths a frame: every frame is taken
    platform::Picture a = moving_picture(32, 16, 1), b = moving_picture(32, 16, 2), text = moving_picture(20, 10, 7);
    uint64_t k = 0;
    for (const platform::Picture* p : {&a, &a, &a, &b, &text}) writer.add(++k, *p);
    ASSERT_EQ(writer.finish(), "");
    int width, height;
    std::vector<Shown> shown = play(path, width, height);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].delay, 12);  // three frames of four hundredths
    EXPECT_EQ(shown[1].delay, 4);
    EXPECT_EQ(shown[0].rgb, rgb_of(a));
    EXPECT_EQ(shown[1].rgb, rgb_of(b));
    // The smaller picture at the top left, the rest black.
    std::vector<uint32_t> small = rgb_of(text);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t want = x < 20 && y < 10 ? small[static_cast<std::size_t>(y) * 20 + x] : 0u;
            ASSERT_EQ(shown[2].rgb[static_cast<std::size_t>(y) * 32 + x], want) << x << "," << y;
        }
}

TEST(GifWriter, ARunWithNoFrameWritesNothing) {
    TempDir dir("gif-empty");
    platform::GifWriter writer;
    ASSERT_EQ(writer.open(dir / "none.gif", 60), "");
    EXPECT_EQ(writer.finish(), "no frame was shown: " + (dir / "none.gif") + " not written");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    platform::GifWriter bad;
    EXPECT_NE(bad.open("/nonexistent-folder/x.gif", 60), "");
}

}  // namespace
