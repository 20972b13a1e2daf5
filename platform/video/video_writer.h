// --video: a video of a run, every shown frame at the emulated refresh
// rate (frame k at (k - first) / refresh_hz seconds), encoded on a thread
// of its own by the encoder module (video_encoder.h).
//
// The file's name chooses the format:
//   .mkv   FFV1 in Matroska, lossless: a decoded frame holds exactly the
//          RGB of the PNG screenshot of that frame;
//   .mp4   H.264 in fragmented MP4, for sharing; the quality is x264's
//          constant rate factor, 0 (best) to 51, default 18;
//   .webm  VP9 in WebM; the quality is libvpx's constant quality level,
//          0 (best) to 63, default 31.
// The file is written as every other output (output_file.h): under a
// temporary name, put in place when finished. A write that fails (a full
// disk, a size limit) ends the video there: what was written plays up to
// its last whole frame, is put in place, and one line says after which
// frame it stops.
//
// add() only queues the picture (its indices and palette) and returns; a
// host showing frames faster than the encoder takes them waits only once
// queue_limit pictures are waiting.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/run/options.h"
#include "platform/run/output_file.h"
#include "platform/run/picture.h"
#include "platform/run/session.h"
#include "platform/video/video_encoder.h"
#include "platform/run/video_formats.h"

namespace platform {

struct VideoRequest {
    std::string path;
    int refresh_hz = 60;
    int quality = -1;   // -1: the format's default
    uint64_t from = 1;  // the first shown frame the video takes
    uint64_t to = 0;    // the last; 0: the run's last
};

// What --video and its options ask for.
VideoRequest video_request_from(const RunOptions& options);

class VideoWriter {
  public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter();

    // Loads the encoder and opens the file; returns an error line or "".
    std::string open(const VideoRequest& request);
    bool is_open() const { return open_; }
    // Shown frame k; frames outside from..to are passed over.
    void add(uint64_t frame, const Picture& picture);
    // Encodes what is queued, ends the file and puts it in place; "" or
    // the line saying what went wrong and what the file holds.
    std::string finish();

    static constexpr std::size_t queue_limit = 48;

  private:
    struct Queued {
        uint64_t frame;
        Picture picture;
    };
    void encode_loop();
    void stop_thread();

    bool open_ = false;
    // Frames go in in order; after a rewind in the window the video goes on
    // once the run passes the frame it had reached, as a GIF does.
    uint64_t last_added_ = 0;
    VideoRequest request_;
    VideoStart start_;
    OutputFile output_;
    std::unique_ptr<VideoEncoder> encoder_;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
    bool closing_ = false;
    bool failed_ = false;
    std::string failure_;  // why the encoder stopped early
};

// --video as an output of the run.
class VideoOutput : public FrameSink {
  public:
    std::string open(const VideoRequest& request) { return writer_.open(request); }
    bool is_open() const { return writer_.is_open(); }
    void frame_shown(Machine& machine, uint64_t k) override;
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

  private:
    VideoWriter writer_;
};

}  // namespace platform
