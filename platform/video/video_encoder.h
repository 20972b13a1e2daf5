// The seam between the video writer and its encoder module: FFmpeg's
// libraries are many and large, so they are loaded only by a run that
// writes a video (the module suite_video, opened with dlopen), never by
// one that does not. The writer and the module are built together, so the
// seam is a plain C++ interface behind one C entry point.
#pragma once

#include <cstdint>
#include <string>

#include "platform/run/picture.h"

namespace platform {

// How the module starts a file: the descriptor it writes (already open,
// owned by the writer), the format, the rate and the quality.
struct VideoStart {
    int descriptor = -1;
    std::string format;   // "mkv", "mp4" or "webm"
    int refresh_hz = 60;
    int quality = 0;
};

class VideoEncoder {
  public:
    virtual ~VideoEncoder() = default;
    // "" when the format's encoder and muxer are there, else why not.
    virtual std::string check(const std::string& format) = 0;
    // Each returns "" or why the file cannot go on. The first picture fixes
    // the video's size; frame numbers are shown frames, increasing.
    virtual std::string add(const VideoStart& start, uint64_t frame, const Picture& picture) = 0;
    virtual std::string end() = 0;
    // Frames in the file whole, and the shown frame of the last of them.
    virtual uint64_t frames_written() const = 0;
    virtual uint64_t last_written() const = 0;
};

}  // namespace platform

// The module's one entry point: a new encoder, or nullptr.
extern "C" platform::VideoEncoder* suite_video_encoder_new();
