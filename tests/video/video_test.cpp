// --video end to end: brenna writes each format headless, and the files
// are decoded here. A lossless video's frames are the screenshots of the
// same frames, byte for byte in RGB, at frame k's emulated time; a video
// cut short by a full file system still plays up to the frame the run
// names; and the options that go with --video are checked before anything
// is written.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "tests/bad_input/run_program.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own per test, with the data files, inside one of its
// own too (run_program keeps what the program printed beside the folder).
fs::path work_folder(const std::string& name) {
    // The process id keeps test processes running at the same time out of each other's folders;
    // whatever an earlier process with the same id left is removed first.
    const fs::path own = fs::path(WORK_DIR) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(own);
    const fs::path folder = own / "run";
    fs::create_directories(folder);
    // A file that is not in the data folder is skipped without an error.
    for (const char* file : {"X29.geo", "sin.tab", "cos.tab"})
        if (fs::exists(fs::path(DATA_DIR) / file)) fs::copy_file(fs::path(DATA_DIR) / file, folder / file);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any program is started to read it.
    std::ofstream(folder / "fly.txt") << "1 down F1\n3 up F1\n10 down Right\n30 up Right\n";
    return folder;
}

// The shared options go in front of the test's own. fly.txt and the output names are relative and
// are found in folder.
bad_input::Outcome brenna(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--input", "fly.txt"});
    return bad_input::run_program(BRENNA_EXE, args, folder.string(), 120);
}

// rgb and seconds run in parallel: entry i of each belongs to the same frame. width and height are
// those of the last frame decoded.
struct Decoded {
    std::vector<std::vector<uint8_t>> rgb;  // each frame as packed RGB
    std::vector<double> seconds;            // each frame's time stamp
    int width = 0, height = 0;
    std::string codec;
};

// Every frame of a video file, as far as it decodes.
Decoded decode(const fs::path& path) {
    Decoded out;
    av_log_set_level(AV_LOG_QUIET);  // a cut file's missing end is expected
    AVFormatContext* format = nullptr;
    // A file that cannot be opened gives an empty result, which the tests see as no frames and no
    // codec name. Nothing needs closing, as the library frees the context itself when opening
    // fails.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return out;
    }
    AVStream* stream = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    // The stream's parameters must be in the context before it is opened, since they carry the
    // set-up data some codecs need to start.
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    out.codec = decoder->name;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* convert = nullptr;
    // Takes out every frame the decoder has ready. One packet may give none or several, so this
    // loops until the decoder asks for more input or reports its end; either one is a nonzero
    // result.
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            out.width = frame->width;
            out.height = frame->height;
            // The scaler is made at the first frame and reused while size and format stay the
            // same. Source and target have the same size, so only the pixel format changes.
            convert = sws_getCachedContext(convert, frame->width, frame->height,
                                           static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                           AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
            // Rows are packed with no padding, 2400 bytes for a width of 800, the layout png_rgb
            // gives too; that lets the two be compared as whole vectors.
            std::vector<uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
            uint8_t* planes[1] = {rgb.data()};
            int pitch[1] = {frame->width * 3};
            sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, pitch);
            out.rgb.push_back(std::move(rgb));
            // The stamp counts ticks of the stream's time base. With ticks of a millisecond, 283
            // becomes 0.283 seconds.
            out.seconds.push_back(static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base));
        }
    };
    // Ends at the end of the file and at a read error alike, so a file cut short still yields the
    // frames before the cut.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) take();
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that no more input comes, so it hands over the frames it was
    // still holding. Without it the last frames of a clip could be missing and the counts would be
    // off.
    avcodec_send_packet(codec, nullptr);
    take();
    sws_freeContext(convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

// A PNG screenshot as packed RGB.
std::vector<uint8_t> png_rgb(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set after the header is read, because that call fills in the file's own format, and before
    // the size is worked out, because PNG_IMAGE_SIZE depends on it. On failure the empty result
    // equals no decoded frame.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

TEST(Video, LosslessFramesAreTheScreenshotsAtTheirEmulatedTimes) {
    const fs::path folder = work_folder("lossless");
    const auto run = brenna(folder, {"--frames", "40", "--video", "run.mkv", "--video-from", "3",
                                     "--screenshot", "3:s3.png", "--screenshot", "20:s20.png",
                                     "--screenshot", "last:s40.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Decoded video = decode(folder / "run.mkv");
    ASSERT_EQ(video.codec, "ffv1");
    // Both ends count: 40 - 3 + 1 is 38. It stops the test on a mismatch because the loop below
    // indexes up to 37.
    ASSERT_EQ(video.rgb.size(), 38u);  // frames 3 to 40
    EXPECT_EQ(video.width, 800);
    EXPECT_EQ(video.height, 600);
    // The index is the shown frame less 3, the first one recorded: frame 20 is at 17 and the last,
    // 40, at 37.
    const struct {
        std::size_t index;
        const char* screenshot;
    } frames[] = {{0, "s3.png"}, {17, "s20.png"}, {37, "s40.png"}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.screenshot);
        EXPECT_TRUE(video.rgb[f.index] == png_rgb(folder / f.screenshot));
        // Time starts at zero with the first recorded frame, not with the start of the run, so
        // frame 20 is due at 17/60, about 0.283 seconds.
        EXPECT_NEAR(video.seconds[f.index], static_cast<double>(f.index) / 60.0, 1e-3);
    }
}

TEST(Video, SharingFormatsHoldEveryFrameOfTheClip) {
    const fs::path folder = work_folder("sharing");
    // Lists the folder anew at each call, so the same lambda gives the count before and after the
    // clips.
    const auto files = [&] { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); };
    const auto before = files();
    for (const char* name : {"clip.mp4", "clip.webm"}) {
        SCOPED_TRACE(name);
        const auto run = brenna(folder, {"--frames", "30", "--video", name, "--video-from", "5", "--video-to",
                                         "24", "--video-quality", "30"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Decoded video = decode(folder / name);
        EXPECT_EQ(video.codec, std::string(name).ends_with("mp4") ? "h264" : "vp9");
        // Frames 5 to 24 with both ends make 20, and the last starts 19/60 of a second after the
        // first. Pixels are not compared, as these clips are lossy.
        EXPECT_EQ(video.rgb.size(), 20u);
        ASSERT_FALSE(video.seconds.empty());
        EXPECT_NEAR(video.seconds.back() - video.seconds.front(), 19.0 / 60.0, 1e-3);
    }
    EXPECT_EQ(files(), before + 2);  // the two clips, no temporary
}

TEST(Video, AFullFileSystemLeavesAFileThatPlaysUpToTheFrameNamed) {
    const fs::path folder = work_folder("full");
    const fs::path small = folder / "small";
    fs::create_directories(small);
    // The mount is tried only as root, and the test is skipped if it fails there too.
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "a small file system needs root";
    const auto run = brenna(folder, {"--frames", "200", "--video", "small/run.mkv"});
    // Decoded while the file system is still mounted, since a tmpfs loses its files when
    // unmounted. The unmount then comes before the first assertion, because a failed ASSERT
    // returns at once and would leave the mount behind.
    const Decoded video = decode(small / "run.mkv");
    umount(small.c_str());
    EXPECT_EQ(run.status, 2);
    std::smatch played;
    ASSERT_TRUE(std::regex_search(run.err, played, std::regex("video small/run.mkv: cannot write: No space left on "
                                                               "device; it plays up to shown frame ([0-9]+)\n$")))
        << run.err;
    const std::size_t last = std::stoul(played[1]);
    // The two bounds make sure the space ran out during the recording, neither at the first frame
    // nor after the last.
    EXPECT_GT(last, 1u);
    EXPECT_LT(last, 200u);
    // Recording starts at frame 1 when no --video-from is given, so the number of the last
    // playable frame is also the count of frames.
    EXPECT_EQ(video.rgb.size(), last);
}

TEST(Video, OptionsAreCheckedBeforeAnythingIsWritten) {
    const fs::path folder = work_folder("options");
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"--video", "run.avi"}, "brenna: --video: 'run.avi' does not end in .mkv, .mp4 or .webm\n"},
        {{"--video", "run.mkv", "--video-quality", "10"},
         "brenna: --video-quality: mkv is lossless and takes no quality\n"},
        {{"--video", "run.mp4", "--video-quality", "60"}, "brenna: --video-quality: mp4 takes 0 to 51, not 60\n"},
        {{"--video-from", "5"}, "brenna: --video-from needs --video\n"},
        {{"--video", "run.mkv", "--video-from", "9", "--video-to", "4"},
         "brenna: --video-to 4 comes before --video-from 9\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Gives every case an end, so a command line accepted by mistake stops after five frames.
        args.insert(args.end(), {"--frames", "5"});
        const auto run = brenna(folder, args);
        EXPECT_EQ(run.status, 2) << c.line;
        // The whole error output is compared, so a second message or a missing newline fails too.
        EXPECT_EQ(run.err, c.line);
    }
    // Checked once after all the cases, which share the folder, so a file left by any of them is
    // found.
    for (const char* name : {"run.avi", "run.mkv", "run.mp4"}) EXPECT_FALSE(fs::exists(folder / name)) << name;
}

}  // namespace
