// The frame hashes of a recording read from a stream (standard input, a
// FIFO, a pipe), kept for the replay in a temporary file rather than in
// memory: 8 bytes a frame on disk, a fixed buffer in memory, however long
// the recording. The file has no name (O_TMPFILE, or unlinked at once), so
// it goes with the process, however that ends.
//
// A stream cannot be read twice, and a recording is only proven once read
// whole (a bad line anywhere refuses it before any replay), so the replay
// still starts after the last line: its frames wait here, its input events
// (at most max_script_events) in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/run/recording/replay_check.h"

namespace platform {

class FrameSpool : public FrameHashSource {
  public:
    FrameSpool() = default;
    FrameSpool(const FrameSpool&) = delete;
    FrameSpool& operator=(const FrameSpool&) = delete;
    ~FrameSpool() override;

    // Makes the file in $TMPDIR (else /tmp); false when none can be made.
    bool open();
    // Appends the next frame's hash; a write that fails is told by finish().
    void add(uint64_t hash);
    // Ends the writing and goes back to the first hash: "" or what failed.
    std::string finish();
    // The hashes in the order added.
    bool next(uint64_t& hash) override;
    std::string error() const override { return error_; }

  private:
    bool flush();

    static constexpr std::size_t buffered = 4096;
    int fd_ = -1;
    uint64_t buffer_[buffered] = {};
    std::size_t used_ = 0, read_at_ = 0;
    std::string error_;
};

}  // namespace platform
