// The per-frame outputs.
#include "platform/run/recording/frame_outputs.h"

#include <cstdio>
#include <filesystem>

#include "platform/run/picture.h"
#include "platform/run/recording/frame_hash.h"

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

RecordingHeader recording_header_for(const char* program, const RunOptions& options, uint32_t seed) {
    return {program, seed, options.refresh_hz, options.vbe_present, options.vbe_version, build_identity(),
            HashKind::xxh3};
}

std::string capture_name(uint64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

std::string FrameOutputs::open(const OutputRequest& request, const RecordingHeader& header) {
    if (!request.capture_dir.empty()) {
        std::error_code ec = made_.make(request.capture_dir);
        if (ec || !std::filesystem::is_directory(request.capture_dir))
            return "--capture: cannot make the folder " + request.capture_dir;
        capture_dir_ = request.capture_dir;
    }
    if (request.pictures_every != 0 && !request.record_path.empty() &&
        resolve_output(request.record_path).kind != OutputTarget::Kind::file)
        return "--record-pictures: " + request.record_path + " is not a file, so there is no folder to keep " +
               "its pictures in";
    std::string error;
    if (!request.record_path.empty()) error = recorder_.open(request.record_path, header);
    hash_ = header.hash;
    pictures_every_ = request.pictures_every;
    if (error.empty() && pictures_every_ != 0 && !request.record_path.empty())
        error = pictures_.open(pictures_path_for(request.record_path));
    if (error.empty() && !request.gif_path.empty())
        error = gif_.open(request.gif_path, request.refresh_hz, request.gif_fps);
    gif_from_ = request.gif_from;
    gif_to_ = request.gif_to == 0 ? UINT64_MAX : request.gif_to;
    gif_path_ = request.gif_path;
    return error;
}

void FrameOutputs::record_script(const std::vector<InputEvent>& events) {
    if (!recorder_.is_open()) return;
    for (const InputEvent& event : events) input_.push_back({event, {}});
}

void FrameOutputs::record_event(const InputEvent& event) {
    if (recorder_.is_open()) input_.push_back({event, {}});
}

void FrameOutputs::record_note(std::string_view word, uint64_t frame) {
    if (!recorder_.is_open()) return;
    Line line;
    line.event.frame = frame;
    line.note = word;
    input_.push_back(std::move(line));
}

void FrameOutputs::write_line(const Line& line) {
    if (hold_back_ != 0) return held_.push_back(line);
    if (line.hash) recorder_.frame(line.event.frame, line.hash_value);
    else if (line.note.empty()) recorder_.event(line.event);
    else recorder_.note(line.note, line.event.frame);
}

void FrameOutputs::record_input_until(uint64_t frame) {
    while (!input_.empty() && input_.front().event.frame <= frame) {
        write_line(input_.front());
        input_.pop_front();
    }
}

void FrameOutputs::write_held_until(uint64_t frame) {
    const uint64_t hold = hold_back_;
    hold_back_ = 0;
    while (!held_.empty() && held_.front().event.frame <= frame) {
        write_line(held_.front());
        held_.pop_front();
    }
    hold_back_ = hold;
}

void FrameOutputs::hold_back(uint64_t frames) {
    if (recorder_.position() >= 0) cut_back_frames_ = frames;
    else hold_back_ = frames;
}

void FrameOutputs::drop_after(uint64_t k) {
    auto later = [k](const Line& line) { return line.event.frame > k; };
    std::erase_if(held_, later);
    std::erase_if(input_, later);
    while (!frame_ends_.empty() && frame_ends_.back().frame > k) frame_ends_.pop_back();
    if (cut_back_frames_ != 0 && !frame_ends_.empty() && !recorder_.cut_back(frame_ends_.back().position) &&
        errors_.empty())
        errors_.push_back("the recording could not be cut back to frame " + std::to_string(k) + " after a rewind");
}

void FrameOutputs::frame_shown(Machine& machine, uint64_t k) {
    if (!active()) return;
    if (recorder_.is_open()) {
        Line hash_line;
        hash_line.event.frame = k;
        hash_line.hash = true;
        hash_line.hash_value = screen_hash(machine, hash_);
        write_line(hash_line);
        record_input_until(k);
        if (hold_back_ != 0 && k > hold_back_) write_held_until(k - hold_back_);
        if (cut_back_frames_ != 0) {
            frame_ends_.push_back({k, recorder_.position()});
            if (frame_ends_.size() > cut_back_frames_) frame_ends_.pop_front();
        }
    }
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
    if (recorder_.is_open()) {
        record_input_until(UINT64_MAX);
        write_held_until(UINT64_MAX);
        RecordingEnd end;
        end.frame = machine.shown_frames();
        end.exited = exited;
        end.status = status;
        if (exited) end.hash = screen_hash(machine, hash_);
        recorder_.end(end);
    }
    const bool gif_asked = gif_.is_open();
    std::string gif_error = gif_.finish();
    if (gif_asked && !gif_error.empty() && gif_from_ > 1 && machine.shown_frames() < gif_from_)
        gif_error = "--gif-from " + std::to_string(gif_from_) + ": the run showed " +
                    std::to_string(machine.shown_frames()) + " frames, so " + gif_path_ + " was not written";
    // A program that ended at start with its own failure has said why; that
    // no GIF came of it is no news on top.
    if (exited && status != 0 && machine.shown_frames() == 0) gif_error.clear();
    for (std::string error : {recorder_.finish(), pictures_.finish(), gif_error})
        if (!error.empty()) errors_.push_back(error);
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

void Screenshots::frame_shown(Machine& machine, uint64_t k) {
    write_requested_screenshots(machine, requests_, k, errors_);
}

void Screenshots::finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
    write_requested_screenshots(machine, requests_, 0, errors_);
    // A stopped run says where it stopped; later frames were never asked to come.
    if (end.stop_signal == 0) report_unreached_screenshots(machine, requests_, end.status, errors_);
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

}  // namespace platform
