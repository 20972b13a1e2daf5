/*
 * Hands pictures from the thread that calls start, add and stop to an encoder thread, through a
 * queue guarded by mutex_. The encoder writes until stop() has been called and the queue is empty,
 * then finishes the file and leaves one line of text in result_. active_ is read and written
 * without the lock, so start, add and stop belong on the same thread.
 */
#include "platform/window/gif_capture.h"

namespace platform {

GifCapture::~GifCapture() {
    stop();
    join();
}

std::string GifCapture::start(const std::string& path, int refresh_hz) {
    join();  // the previous capture's thread, if it is still finishing
    writer_ = std::make_unique<GifWriter>();
    std::string error = writer_->open(path, refresh_hz);
    if (!error.empty()) return error;
    path_ = path;
    // Needs no lock: join() has ended the previous encoder, and the new one starts only below.
    stopping_ = false;
    active_ = true;
    encoder_ = std::thread([this] { encode(); });
    return {};
}

void GifCapture::add(uint64_t frame, Picture picture) {
    if (!active_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= queue_limit) return;
        queue_.emplace_back(frame, std::move(picture));
    }
    wake_.notify_one();
}

void GifCapture::stop() {
    if (!active_) return;
    active_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
}

std::string GifCapture::stop_and_wait() {
    stop();
    join();
    return take_result();
}

std::string GifCapture::take_result() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(result_, std::string());
}

void GifCapture::encode() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping, and all is written
        std::pair<uint64_t, Picture> next = std::move(queue_.front());
        queue_.pop_front();
        // Let go before the slow part, so that add() waits for the mutex only while the queue
        // itself is touched.
        lock.unlock();
        writer_->add(next.first, next.second);
    }
    std::string error = writer_->finish();
    std::string result = error.empty() ? "GIF written to " + path_ + " (" + std::to_string(writer_->frames_written()) +
                                             " pictures)"
                                       : error;
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
}

void GifCapture::join() {
    if (encoder_.joinable()) encoder_.join();
}

}  // namespace platform
