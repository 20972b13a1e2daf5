// An animated GIF of a run, playing at the emulated refresh rate.
//
// The GIF samples the emulated display fps times a second: picture n is
// the frame on screen at n / fps seconds after the first frame given, and
// lasts until picture n + 1. GIF delays count whole hundredths, so picture
// n starts at floor(100 n / fps) hundredths: at 25, 20 or 10 a second every
// delay is the same; at 30 they run 3, 3, 4, and the average is exact.
// Viewers slow down delays under two hundredths, hence at most 50 a second.
// A rate that divides the refresh rate (60 Hz: 30, 20, 15, 12, 10) also
// samples evenly spaced frames. Pictures that look alike merge into one.
// Each picture stores only the rectangle that changed, with unchanged
// pixels transparent, and a palette of just the colours it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run/output_file.h"
#include "platform/run/picture.h"

namespace platform {

class GifWriter {
  public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Nothing is written until the first frame; returns an error or "".
    std::string open(const std::string& path, int refresh_hz, int fps = 50);
    bool is_open() const { return open_; }
    // Shown frame k (1, 2, 3 ...).
    void add(uint64_t frame, const Picture& picture);
    // Writes the last frames and puts the file in place.
    std::string finish();
    // Pictures written so far (for tests and messages).
    int frames_written() const { return frames_written_; }

  private:
    // The frame on screen at picture n's moment, and when picture n starts
    // in hundredths of a second.
    uint64_t frame_at_tick(uint64_t n) const;
    uint64_t tick_centiseconds(uint64_t n) const;
    bool start_file(const Picture& first);
    void fail();  // a write failed: nothing more is written
    void show_latest(uint64_t tick);
    void keep(uint64_t tick, const Picture& picture);
    bool transparency_pays(const Picture& picture, const std::vector<bool>& changed, int left, int top) const;
    void compact_colours();
    void flush_pending(uint64_t until_tick);

    bool open_ = false;
    void* gif_ = nullptr;  // GifFileType
    std::string path_;
    OutputFile output_;
    int refresh_hz_ = 60;
    int fps_ = 50;
    bool failed_ = false;
    int failed_errno_ = 0;  // errno when the write failed
    int frames_written_ = 0;

    Picture global_;          // first frame: its palette is the global colour table
    Picture shown_;           // what the GIF shows after the kept frames so far
    bool have_pending_ = false;
    uint64_t pending_tick_ = 0;  // kept, not yet written (its delay needs the next)
    Picture pending_;
    int pending_left_ = 0, pending_top_ = 0, pending_width_ = 0, pending_height_ = 0;
    int pending_transparent_ = -1;
    int pending_bits_ = 8;  // its palette holds 2^bits colours
    Picture latest_;          // the most recent frame given, kept or not
    uint64_t first_frame_ = 0;   // the frame of picture 0; 0: none given yet
    uint64_t latest_frame_ = 0;
    bool latest_in_gif_ = false;  // latest_ has been offered to keep()
    uint64_t next_tick_ = 0;      // the first picture whose frame has not come yet
};

}  // namespace platform
