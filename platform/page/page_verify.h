// --verify in the page: the recording replayed headless, as natively, a
// slice at a time so that the page stays responsive and can show how far
// it has got.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace platform {

struct PageVerdict {
    int status = 0;    // 0 verified, 1 a difference, 2 a recording that cannot be checked
    std::string text;  // what --verify prints
};

class PageVerify {
  public:
    PageVerify(Program& program, const std::string& path, const std::string& data_folder);
    ~PageVerify();

    // Replays for about budget_ms of the page's clock; true once the
    // verdict is in.
    bool run_slice(double budget_ms);
    // Frames replayed, of the frames the recording holds.
    double progress() const;
    const PageVerdict& verdict() const { return verdict_; }

  private:
    struct Replay;
    std::unique_ptr<Replay> replay_;
    PageVerdict verdict_;
    bool done_ = false;
    void conclude();
};

}  // namespace platform
