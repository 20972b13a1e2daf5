// The per-frame outputs.
#include "platform/run/recording/frame_outputs.h"

#include <cstdio>
#include <filesystem>

#include "platform/run/picture.h"

namespace platform {

OutputRequest output_request_from(const RunOptions& options) {
    OutputRequest request;
    request.record_path = options.record_path;
    request.pictures_every = options.record_pictures;
    request.capture_dir = options.capture_dir;
    request.gif_path = options.gif_path;
    request.gif_fps = options.gif_fps;
    request.gif_from = options.gif_from;
    request.gif_to = options.gif_to;
    request.refresh_hz = options.refresh_hz;
    return request;
}

// Padded to six digits so that names sort in frame order up to 999999: frame 42 gives
// frame-000042.png. Longer numbers only widen the name, and the largest 64-bit one still fits the
// buffer.
std::string capture_name(uint64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

// Takes the outputs in order, capture folder, recording, kept pictures, GIF; the first error is
// returned and keeps the later ones from being opened.
std::string FrameOutputs::open(const OutputRequest& request, const RecordingHeader& header) {
    // Made through made_, so the destructor takes an empty folder back even when a later step here
    // fails.
    if (!request.capture_dir.empty()) {
        std::error_code ec = made_.make(request.capture_dir);
        if (ec || !std::filesystem::is_directory(request.capture_dir))
            return "--capture: cannot make the folder " + request.capture_dir;
        capture_dir_ = request.capture_dir;
    }
    // Tested before the recording is opened, so a refusal here comes before that file is touched.
    if (request.pictures_every != 0 && !request.record_path.empty() &&
        resolve_output(request.record_path).kind != OutputTarget::Kind::file)
        return "--record-pictures: " + request.record_path + " is not a file, so there is no folder to keep " +
               "its pictures in";
    std::string error;
    if (!request.record_path.empty()) error = recording_.open(request.record_path, header);
    pictures_every_ = request.pictures_every;
    if (error.empty() && pictures_every_ != 0 && !request.record_path.empty())
        error = pictures_.open(pictures_path_for(request.record_path));
    if (error.empty() && !request.gif_path.empty())
        error = gif_.open(request.gif_path, request.refresh_hz, request.gif_fps);
    gif_from_ = request.gif_from;
    // With 0 turned into the largest number, frame_shown() needs only one range test.
    gif_to_ = request.gif_to == 0 ? UINT64_MAX : request.gif_to;
    gif_path_ = request.gif_path;
    return error;
}

void FrameOutputs::frame_shown(Machine& machine, uint64_t k) {
    recording_.frame_shown(machine, k);
    // is_open() comes first: pictures_ is opened only with a non-zero pictures_every_, so the
    // remainder never divides by zero. With 10, frames 10, 20 and 30 are kept, but not frame 1.
    const bool kept = pictures_.is_open() && k % pictures_every_ == 0;
    const bool gif = gif_.is_open() && k >= gif_from_ && k <= gif_to_;
    if (!kept && !gif && capture_dir_.empty()) return;
    // Captured only for the outputs that keep the picture itself.
    Picture picture = capture_screen(machine);
    if (kept) pictures_.add(k, picture);
    if (gif) gif_.add(k, picture);
    if (!capture_dir_.empty()) {
        std::string error = write_png((std::filesystem::path(capture_dir_) / capture_name(k)).string(), picture);
        // One line for the first failure; a full disk would say the same every frame.
        if (!error.empty() && errors_.empty()) errors_.push_back(error);
    }
}

void FrameOutputs::finish(const Machine& machine, const RunEnd& run_end, std::vector<std::string>& errors) {
    const bool exited = run_end.exited;
    const int status = run_end.status;
    recording_.finish(machine, run_end, errors);
    // Asked before gif_.finish(), after which is_open() is false.
    const bool gif_asked = gif_.is_open();
    std::string gif_error = gif_.finish();
    // With --gif-from 500 and 120 frames shown, the GIF got no frame; this text names the cause in
    // place of the writer's own.
    if (gif_asked && !gif_error.empty() && gif_from_ > 1 && machine.shown_frames() < gif_from_)
        gif_error = "--gif-from " + std::to_string(gif_from_) + ": the run showed " +
                    std::to_string(machine.shown_frames()) + " frames, so " + gif_path_ + " was not written";
    // A program that ended at start with its own failure has said why; that
    // no GIF came of it is no news on top.
    if (exited && status != 0 && machine.shown_frames() == 0) gif_error.clear();
    for (std::string error : {pictures_.finish(), gif_error})
        if (!error.empty()) errors_.push_back(error);
    // A PNG failure kept since frame_shown() comes ahead of the lines just added. The list is then
    // emptied, so a second call would not repeat them.
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

void Screenshots::frame_shown(Machine& machine, uint64_t k) {
    // Failures gather in errors_ until finish() hands them on, since this call returns nothing.
    write_requested_screenshots(machine, requests_, k, errors_);
}

void Screenshots::finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
    // Shown frames count from 1, so 0 is no frame of the run and marks its end here.
    write_requested_screenshots(machine, requests_, 0, errors_);
    // A stopped run says where it stopped; later frames were never asked to come.
    if (end.stop_signal == 0) report_unreached_screenshots(machine, requests_, end.status, errors_);
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

}  // namespace platform
