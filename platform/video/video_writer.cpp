// The video writer: a queue of pictures in front of the encoder module,
// which runs on the writer's own thread.
#include "platform/video/video_writer.h"

#include <dlfcn.h>

#include "platform/run/suite_module.h"

namespace platform {

namespace {

// A new encoder from the module, or nullptr with error saying why.
std::unique_ptr<VideoEncoder> load_encoder(std::string& error) {
    // Static, so the module is opened once per process and a failure to open it is remembered too.
    static const SuiteModule module = open_suite_module("suite_video.so", "the video encoder module");
    if (module.handle == nullptr) {
        error = module.error;
        return nullptr;
    }
    using Make = VideoEncoder* (*)();
    auto make = reinterpret_cast<Make>(dlsym(module.handle, "suite_video_encoder_new"));
    if (!make) {
        error = "the video encoder module has no entry point";
        return nullptr;
    }
    return std::unique_ptr<VideoEncoder>(make());
}

}  // namespace

VideoRequest video_request_from(const RunOptions& options) {
    return {options.video_path, options.refresh_hz, options.video_quality, options.video_from, options.video_to};
}

VideoWriter::~VideoWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;  // abandoned: the queue is dropped, the temporary goes
    }
    stop_thread();
}

// Safe to call twice: finish() does so first and the destructor again, when the thread is no
// longer joinable. The lock is released before the join, since encode_loop() needs it to finish.
void VideoWriter::stop_thread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The name and the encoder are checked before the output is opened, so a request that cannot work
// creates no file. The thread starts last because encode_loop() reads start_ and encoder_ without
// the lock.
std::string VideoWriter::open(const VideoRequest& request) {
    last_added_ = 0;
    const std::string name = "video " + request.path;
    const VideoFormat* format = video_format_of(request.path);
    if (!format) return name + ": the name must end in .mkv, .mp4 or .webm";
    start_.format = format->name;
    std::string error;
    encoder_ = load_encoder(error);
    if (!encoder_) return name + ": " + error;
    if (error = encoder_->check(start_.format); !error.empty()) return name + ": " + error;
    if (error = output_.open(request.path, name); !error.empty()) return error;
    request_ = request;
    start_.descriptor = output_.descriptor();
    start_.refresh_hz = request.refresh_hz;
    // 0 is a real quality, the best, so a negative value stands for the default.
    start_.quality = request.quality >= 0 ? request.quality : format->quality.fallback;
    open_ = true;
    thread_ = std::thread([this] { encode_loop(); });
    return "";
}

void VideoWriter::add(uint64_t frame, const Picture& picture) {
    // If frames up to 100 were added and the run goes back to 60, frames 61 to 100 are passed over
    // and 101 is taken.
    if (!open_ || frame < request_.from || (request_.to != 0 && frame > request_.to) || frame <= last_added_) return;
    last_added_ = frame;
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting on failed_ too keeps the host from blocking on a queue that nobody empties any more.
    changed_.wait(lock, [&] { return failed_ || queue_.size() < queue_limit; });
    if (failed_) return;
    queue_.push_back({frame, picture});
    lock.unlock();
    changed_.notify_all();
}

void VideoWriter::encode_loop() {
    std::string error;
    for (;;) {
        Queued next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || failed_ || !queue_.empty(); });
            // A failure or an abandoned writer drops the queue, while closing alone lets it drain:
            // with five pictures waiting, all five are encoded before the loop ends.
            if (failed_) return;
            if (queue_.empty()) break;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // Wakes an add() waiting for room. The encoding below runs without the lock, so the host
        // can queue meanwhile.
        changed_.notify_all();
        if (error = encoder_->add(start_, next.frame, next.picture); !error.empty()) break;
    }
    // Reached when the queue has drained or add() failed; after a failure the file is not ended.
    if (error.empty()) error = encoder_->end();
    if (error.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    failure_ = error;
    queue_.clear();
    changed_.notify_all();
}

// Once stop_thread() has joined the thread, failure_ and encoder_ can be read without the lock. A
// second call finds open_ false and returns "".
std::string VideoWriter::finish() {
    if (!open_) return "";
    stop_thread();
    open_ = false;
    const std::string name = "video " + request_.path;
    if (failure_.empty() && encoder_->frames_written() == 0) {
        output_.abandon();  // an empty file would play nothing
        return name + ": no frame was shown while it recorded, so no file was written";
    }
    if (failure_.empty()) return output_.commit(true);
    const uint64_t written = encoder_->frames_written(), last = encoder_->last_written();
    if (written == 0) {
        output_.abandon();
        return name + ": " + failure_ + "; no frame was written";
    }
    // What was written whole plays: it is kept, and the line says where it ends.
    if (std::string commit = output_.commit(true); !commit.empty()) return commit;
    return name + ": " + failure_ + "; it plays up to shown frame " + std::to_string(last);
}

void VideoOutput::frame_shown(Machine& machine, uint64_t k) {
    // The test comes first to spare copying the screen when no video is being written.
    if (writer_.is_open()) writer_.add(k, capture_screen(machine));
}

void VideoOutput::finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
    (void)machine, (void)end;
    if (std::string error = writer_.finish(); !error.empty()) errors.push_back(error);
}

}  // namespace platform
