// An animated GIF of a run, playing at the emulated refresh rate.
//
// GIF delays count whole hundredths of a second, and viewers slow down any
// frame shorter than two, so a frame is kept only when at least two
// hundredths (or 100 / max_fps, if longer) have passed on the emulated
// clock since the last kept one; each kept frame lasts until the next, so
// the animation runs exactly as fast as the emulated display, with fewer
// pictures (at 60 Hz it keeps 50 a second).
// Each kept frame stores only the rectangle that changed, with unchanged
// pixels transparent, and its own palette only when the DAC changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/picture.h"

namespace platform {

class GifWriter {
  public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Nothing is written until the first frame; returns an error or "".
    std::string open(const std::string& path, int refresh_hz, int max_fps = 50);
    bool is_open() const { return open_; }
    // Shown frame k (1, 2, 3 ...).
    void add(uint64_t frame, const Picture& picture);
    // Writes the last frames and puts the file in place.
    std::string finish();
    // Pictures written so far (for tests and messages).
    int frames_written() const { return frames_written_; }

  private:
    // Emulated time in hundredths of a second when frame k appears.
    uint64_t centiseconds(uint64_t frame) const;
    bool start_file(const Picture& first);
    void fail();  // a write failed: nothing more is written
    void keep(uint64_t frame, const Picture& picture);
    void flush_pending(uint64_t until_frame);

    bool open_ = false;
    void* gif_ = nullptr;  // GifFileType
    std::string path_;
    OutputFile output_;
    int refresh_hz_ = 60;
    uint64_t min_delay_ = 2;  // hundredths of a second between kept pictures
    bool failed_ = false;
    int failed_errno_ = 0;  // errno when the write failed
    int frames_written_ = 0;

    Picture global_;          // first frame: its palette is the global colour table
    Picture shown_;           // what the GIF shows after the kept frames so far
    bool have_pending_ = false;
    uint64_t pending_frame_ = 0;  // kept, not yet written (its delay needs the next)
    Picture pending_;
    int pending_left_ = 0, pending_top_ = 0, pending_width_ = 0, pending_height_ = 0;
    int pending_transparent_ = -1;
    bool pending_local_palette_ = false;
    Picture latest_;          // the most recent frame given, kept or not
    uint64_t latest_frame_ = 0;
};

}  // namespace platform
