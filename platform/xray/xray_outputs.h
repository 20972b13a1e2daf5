// Headless x-ray output: the drawing of the page shown at frame K, from
// the show of frame K - 1 (or the start) to the show of K, written as
// DIR/strokes.txt, DIR/NNNNN.png after every Nth stroke (00000.png: the
// page before; the last stroke always), and optionally an animated GIF with
// the overlays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/session.h"
#include "platform/run/recording/made_folders.h"
#include "platform/xray/stroke_log.h"

namespace platform {

struct XrayRequest {
    uint64_t frame = 0;  // 0: no x-ray
    std::string dir;
    uint64_t every = 1;
    std::string gif_path;
};

// The name of the picture after stroke n in the x-ray's folder.
std::string xray_picture_name(std::size_t n);

// An output of the run: the log is on only from the show of frame K - 1 to
// the show of K, so every other frame is drawn exactly as without it.
class XrayOutputs : public FrameSink {
  public:
    XrayOutputs() = default;
    XrayOutputs(const XrayOutputs&) = delete;
    XrayOutputs& operator=(const XrayOutputs&) = delete;
    ~XrayOutputs() override {
        stop_logging();
        made_.take_back();
    }

    // Makes the folder; begins the log at once when frame 1 is asked for.
    // Returns an error or "".
    std::string open(const XrayRequest& request, Machine& machine);
    bool active() const { return request_.frame != 0; }
    void frame_shown(Machine& machine, uint64_t k) override;
    // A line for the frame that never came or an output that failed.
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

  private:
    void start_logging(Machine& machine);
    // The machine no longer reports to the log, which it must not outlive.
    void stop_logging();
    void write(const Machine& machine);

    Machine* logged_ = nullptr;  // the machine reporting to log_, if any

    XrayRequest request_;
    StrokeLog log_;
    bool written_ = false;
    bool stopped_ = false;  // a stop signal came while it was written
    MadeFolders made_;
    std::vector<std::string> files_;  // written so far, taken back when the x-ray fails
    std::vector<std::string> errors_;
};

}  // namespace platform
