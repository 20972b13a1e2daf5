// A GIF of the window, started and stopped by a key. Encoding runs on a
// thread of its own, so the frames the program shows keep their pace: the
// window only copies each shown picture into a queue. When encoding falls
// behind, the queue is full and a picture is left out (the one before it
// lasts longer); none is ever shown late.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/run/picture.h"
#include "platform/run/recording/gif_writer.h"

namespace platform {

class GifCapture {
  public:
    GifCapture() = default;
    GifCapture(const GifCapture&) = delete;
    GifCapture& operator=(const GifCapture&) = delete;
    ~GifCapture();  // finishes a capture still running

    // Starts writing path at the emulated refresh rate; an error or "".
    std::string start(const std::string& path, int refresh_hz);
    bool active() const { return active_; }
    // Shown frame k, while active.
    void add(uint64_t frame, Picture picture);
    // Ends the capture; the file is finished on the encoding thread.
    void stop();
    // Stops, waits for the file to be finished and returns take_result().
    std::string stop_and_wait();
    // Once a stopped capture is finished: "GIF written to PATH (N
    // pictures)" or the error; empty until then, and after.
    std::string take_result();

  private:
    void encode();
    void join();

    static constexpr std::size_t queue_limit = 64;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<uint64_t, Picture>> queue_;
    bool stopping_ = false, active_ = false;
    std::string path_, result_;
    std::unique_ptr<GifWriter> writer_;  // a fresh one for each capture
    std::thread encoder_;
};

}  // namespace platform
