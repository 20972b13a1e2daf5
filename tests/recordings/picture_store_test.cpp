// The pictures kept beside a recording: every frame reads back exactly,
// through size and palette changes; missing frames and broken files are
// reported, not guessed.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/recording/picture_store.h"
#include "test_pictures.h"

namespace {

using recording_test::moving_picture;
using recording_test::same_picture;
using recording_test::TempDir;

TEST(PictureStore, EveryFrameReadsBackExactly) {
    TempDir dir("picture-store");
    std::string path = dir / "run.rec.pictures";
    std::vector<platform::Picture> shown;
    for (int k = 1; k <= 6; ++k) {
        // Frame 4 changes the mode's size, frame 5 the palette only.
        int width = k == 4 ? 40 : 64;
        shown.push_back(moving_picture(width, 48, k == 5 ? 3 : k, k == 5 ? 9 : 0));
    }
    {
        platform::PictureStoreWriter writer;
        ASSERT_EQ(writer.open(path), "");
        for (int k = 1; k <= 6; ++k) writer.add(static_cast<uint64_t>(k) * 2, shown[k - 1]);
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(writer.finish(), "");
    }
    for (int k = 6; k >= 1; --k) {
        platform::Picture back;
        ASSERT_EQ(platform::read_stored_picture(path, static_cast<uint64_t>(k) * 2, back), "") << k;
        EXPECT_TRUE(same_picture(back, shown[k - 1])) << "frame " << k * 2;
    }
    platform::Picture none;
    EXPECT_EQ(platform::read_stored_picture(path, 3, none), "frame 3 is not in " + path);
    EXPECT_EQ(platform::read_stored_picture(path, 99, none), "frame 99 is not in " + path);
}

TEST(PictureStore, BrokenFilesAreReported) {
    TempDir dir("picture-store-broken");
    std::string plain = dir / "plain";
    std::ofstream(plain) << "not pictures";
    platform::Picture p;
    EXPECT_EQ(platform::read_stored_picture(plain, 1, p), plain + " is not a pictures file");
    EXPECT_NE(platform::read_stored_picture(dir / "missing", 1, p).find("cannot read"), std::string::npos);

    // A file cut inside a frame's pixels.
    std::string path = dir / "cut.pictures";
    {
        platform::PictureStoreWriter writer;
        ASSERT_EQ(writer.open(path), "");
        writer.add(1, moving_picture(64, 48, 1));
        ASSERT_EQ(writer.finish(), "");
    }
    std::string cut = dir / "cut2.pictures";
    {
        gzFile in = gzopen(path.c_str(), "rb");
        std::vector<char> bytes(100000);
        int n = gzread(in, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(in);
        gzFile out = gzopen(cut.c_str(), "wb");
        gzwrite(out, bytes.data(), static_cast<unsigned>(n - 10));
        gzclose(out);
    }
    EXPECT_EQ(platform::read_stored_picture(cut, 1, p), cut + " is cut short");
}

}  // namespace
