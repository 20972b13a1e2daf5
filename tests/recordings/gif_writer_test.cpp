// The GIF writer, read back with giflib's reader: which frames are kept,
// how long each lasts, and that the composed animation shows exactly the
// colours of every kept picture, through palette changes and a change of
// the screen's size.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <numeric>

#include "platform/recording/gif_writer.h"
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

TEST(GifWriter, KeepsAFrameEveryTwoHundredthsAndPlaysInEmulatedTime) {
    TempDir dir("gif-timing");
    std::string path = dir / "run.gif";
    platform::GifWriter writer;
    ASSERT_EQ(writer.open(path, 60), "");
    std::vector<platform::Picture> pictures;
    for (int k = 1; k <= 31; ++k) {
        pictures.push_back(moving_picture(64, 48, k, k >= 20 ? 5 : 0));  // the DAC changes at frame 20
        writer.add(static_cast<uint64_t>(k), pictures.back());
    }
    ASSERT_EQ(writer.finish(), "");

    // At 60 Hz frame k appears at floor((k - 1) * 100 / 60) hundredths; a
    // frame is kept once two hundredths have passed since the last kept.
    std::vector<int> kept;
    int last = -100;
    for (int k = 1; k <= 31; ++k) {
        int at = (k - 1) * 100 / 60;
        if (at >= last + 2) kept.push_back(k), last = at;
    }
    int width = 0, height = 0;
    std::vector<Shown> shown = play(path, width, height);
    ASSERT_EQ(shown.size(), kept.size());
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    int total = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        int next_at = (i + 1 < kept.size() ? kept[i + 1] - 1 : 31) * 100 / 60;
        // The last one lasts one period, but never less than two hundredths.
        EXPECT_EQ(shown[i].delay, std::max(2, next_at - (kept[i] - 1) * 100 / 60)) << "image " << i;
        EXPECT_EQ(shown[i].rgb, rgb_of(pictures[static_cast<std::size_t>(kept[i] - 1)])) << "frame " << kept[i];
        total += shown[i].delay;
    }
    // 31 frames at 60 Hz last 51 2/3 hundredths; the last image is held for
    // the shortest delay viewers keep, so the GIF runs 52.
    EXPECT_EQ(total, 52);
}

TEST(GifWriter, StillFramesMergeAndASizeChangeShowsTopLeft) {
    TempDir dir("gif-still");
    std::string path = dir / "still.gif";
    platform::GifWriter writer;
    ASSERT_EQ(writer.open(path, 25), "");  // 4 hundredths a frame: every frame may be kept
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
