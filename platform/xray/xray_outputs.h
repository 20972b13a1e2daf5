// Headless x-ray output: the drawing of the page shown at frame K, from
// the show of frame K - 1 (or the start) to the show of K, written as
// DIR/strokes.txt, DIR/NNNNN.png after every Nth stroke (00000.png: the
// page before; the last stroke always), and optionally an animated GIF with
// the overlays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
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

class XrayOutputs {
  public:
    // Makes the folder; begins the log at once when frame 1 is asked for.
    // Returns an error or "".
    std::string open(const XrayRequest& request, Machine& machine);
    bool active() const { return request_.frame != 0; }
    void frame_shown(Machine& machine, uint64_t k);
    // A line for the frame that never came or an output that failed.
    void finish(Machine& machine, std::vector<std::string>& errors);

  private:
    void write(const Machine& machine);

    XrayRequest request_;
    StrokeLog log_;
    bool written_ = false;
    bool created_dir_ = false;
    std::vector<std::string> errors_;
};

// A front end that adds the x-ray to another.
class FrontEndWithXray : public FrontEnd {
  public:
    FrontEndWithXray(FrontEnd& inner, XrayOutputs& xray) : inner_(inner), xray_(xray) {}
    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override {
        if (!machine.end_requested()) xray_.frame_shown(machine, k);
        inner_.frame_shown(machine, k, wait_retrace);
    }
    uint32_t clock_ticks(const Machine& machine) override { return inner_.clock_ticks(machine); }
    uint32_t time_of_day(const Machine& machine) override { return inner_.time_of_day(machine); }
    bool in_retrace(Machine& machine) override { return inner_.in_retrace(machine); }
    void console_output(std::string_view text) override { inner_.console_output(text); }

  private:
    FrontEnd& inner_;
    XrayOutputs& xray_;
};

}  // namespace platform
