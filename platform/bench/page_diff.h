// What one frame changed on its page, as 32-bit words: the page is copied
// before the frame and compared after it. Storing those words again in a
// tight loop costs what writing the frame's result alone costs: the replay
// floor the benchmark holds each program's drawing against. It stands
// outside the programs, so their page views stay plain base and size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

class PageDiff {
  public:
    // The page as the frame finds it. The buffers grow only when a larger
    // page is met, never from one frame to the next.
    void begin(const uint8_t* page, uint32_t size);
    // Every word that differs from the copy, in address order.
    void end(const uint8_t* page);

    std::size_t words() const { return offsets_.size(); }
    uint32_t size() const { return size_; }
    // The changed words stored again through the view.
    void replay(PageView view) const;

  private:
    uint32_t size_ = 0;
    std::vector<uint8_t> before_;
    std::vector<uint32_t> offsets_, values_;
};

}  // namespace platform
