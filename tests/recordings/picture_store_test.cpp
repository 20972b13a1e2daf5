// The pictures kept beside a recording: every frame reads back exactly,
// through size and palette changes; missing frames and broken files are
// reported, not guessed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/run/recording/picture_store.h"
#include "test_pictures.h"

namespace {

using recording_test::moving_picture;
using recording_test::same_picture;
using recording_test::TempDir;

// Six pictures go into one store, and then each is fetched by its frame number alone and compared
// with the one kept in shown.
TEST(PictureStore, EveryFrameReadsBackExactly) {
    TempDir dir("picture-store");
    std::string path = dir / "run.rec.pictures";
    std::vector<platform::Picture> shown;
    for (int k = 1; k <= 6; ++k) {
        // Frame 4 changes the mode's size, frame 5 the palette only.
        int width = k == 4 ? 40 : 64;
        // Frame 5 reuses step 3 at width 64 with 9 as the last argument, so it differs from frame
        // 3 in that argument alone.
        shown.push_back(moving_picture(width, 48, k == 5 ? 3 : k, k == 5 ? 9 : 0));
    }
    {
        platform::PictureStoreWriter writer;
        ASSERT_EQ(writer.open(path), "");
        // Frames are numbered 2, 4 ... 12, which leaves gaps for the lookups of missing frames
        // below.
        for (int k = 1; k <= 6; ++k) writer.add(static_cast<uint64_t>(k) * 2, shown[k - 1]);
        // Nothing may stand under the final name until finish() has succeeded.
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(writer.finish(), "");
    }
    // Going backwards from 12 to 2 shows that a read does not depend on the one before it.
    for (int k = 6; k >= 1; --k) {
        platform::Picture back;
        ASSERT_EQ(platform::read_stored_picture(path, static_cast<uint64_t>(k) * 2, back), "") << k;
        EXPECT_TRUE(same_picture(back, shown[k - 1])) << "frame " << k * 2;
    }
    platform::Picture none;
    // Frame 3 falls in the gap between 2 and 4, and 99 lies past the last frame, 12; both must
    // give the same kind of answer.
    EXPECT_EQ(platform::read_stored_picture(path, 3, none), "frame 3 is not in " + path);
    EXPECT_EQ(platform::read_stored_picture(path, 99, none), "frame 99 is not in " + path);
}

TEST(PictureStore, BrokenFilesAreReported) {
    TempDir dir("picture-store-broken");
    std::string plain = dir / "plain";
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the read.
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
        // The cut is made in the unpacked bytes, which are then packed again. The result is a
        // whole gzip stream whose content ends 10 bytes early, so the reader itself has to notice
        // the missing pixels.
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

// A record claims its picture's size before its pixels: a small file that
// claims more than the largest screen mode is refused before anything is
// allocated for it, and so is a pictures file that is no regular file.
TEST(PictureStore, ClaimedSizesBeyondTheScreenModesAndNonFilesAreRefused) {
    TempDir dir("picture-store-sizes");
    struct Case { uint16_t width, height; const char* error; };
    // The second and third cases are one past the limit on one side with the other side at its
    // maximum, so both sides have to be checked. A zero side gets the same message.
    const Case cases[] = {
        {65535, 65535, "frame 1 claims a picture of 65535 x 65535, larger than any screen mode (1024 x 768)"},
        {1025, 768, "frame 1 claims a picture of 1025 x 768, larger than any screen mode (1024 x 768)"},
        {1024, 769, "frame 1 claims a picture of 1024 x 769, larger than any screen mode (1024 x 768)"},
        {0, 600, "frame 1 claims a picture of 0 x 600, larger than any screen mode (1024 x 768)"},
    };
    for (const Case& c : cases) {
        std::string path = dir / "claims.pictures";
        // The 8-byte signature is followed by the frame number, low byte first, so the 1 at index
        // 8 makes this frame 1. The initialiser leaves the rest zero.
        unsigned char head[8 + 8 + 2 + 2 + 1 + 768] = {'V', 'P', 'I', 'C', 'T', 'S', '2', '\n', 1};
        // Sizes are also stored low byte first: 1025 is 0x0401, so head[16] is 0x01 and head[17]
        // is 0x04.
        head[16] = static_cast<unsigned char>(c.width), head[17] = static_cast<unsigned char>(c.width >> 8);
        head[18] = static_cast<unsigned char>(c.height), head[19] = static_cast<unsigned char>(c.height >> 8);
        gzFile out = gzopen(path.c_str(), "wb");
        // No pixels follow the head, so the expected error can come from the claimed size alone.
        gzwrite(out, head, sizeof head);
        gzclose(out);
        platform::Picture p;
        EXPECT_EQ(platform::read_stored_picture(path, 1, p), path + ": " + c.error);
        EXPECT_TRUE(p.pixels.empty());
    }
    std::string fifo = dir / "fifo.pictures";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // kind of file has to be settled without such a wait. /dev/zero would never reach an end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::Picture p;
    EXPECT_EQ(platform::read_stored_picture(fifo, 1, p), "cannot read " + fifo + ": it is a FIFO, not a file");
    EXPECT_EQ(platform::read_stored_picture("/dev/zero", 1, p),
              "cannot read /dev/zero: it is a character device, not a file");
}

}  // namespace
