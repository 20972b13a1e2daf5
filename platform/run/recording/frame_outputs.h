// What a run can write about every shown frame, headless or in the window:
// a recording (input, picture hashes, and optionally the pictures
// themselves), numbered PNGs of every frame, an animated GIF. One output of
// the run (session.h): the screen is captured once a frame and handed to
// each file.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/run/options.h"
#include "platform/run/session.h"
#include "platform/run/recording/gif_writer.h"
#include "platform/run/recording/picture_store.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/recording/made_folders.h"

namespace platform {

struct OutputRequest {
    std::string record_path;
    uint64_t pictures_every = 0;  // keep every Nth picture beside the recording; 0: none
    std::string capture_dir;
    std::string gif_path;
    int gif_fps = 50;
    uint64_t gif_from = 1;  // the first shown frame the GIF takes
    uint64_t gif_to = 0;    // the last; 0: the run's last
    int refresh_hz = 60;
};

// What the options ask for; the header of a recording made with them.
OutputRequest output_request_from(const RunOptions& options);
RecordingHeader recording_header_for(const char* program, const RunOptions& options, uint32_t seed);

// The name --capture gives shown frame k in its folder.
std::string capture_name(uint64_t frame);

class FrameOutputs : public FrameSink {
  public:
    FrameOutputs() = default;
    FrameOutputs(const FrameOutputs&) = delete;
    FrameOutputs& operator=(const FrameOutputs&) = delete;
    // A capture folder made for a run that put nothing in it goes again.
    ~FrameOutputs() override { made_.take_back(); }

    // Creates the files and folders asked for; returns an error or "".
    std::string open(const OutputRequest& request, const RecordingHeader& header);
    bool active() const { return recorder_.is_open() || !capture_dir_.empty() || gif_.is_open(); }
    bool recording() const { return recorder_.is_open(); }
    bool keeps_pictures() const { return pictures_.is_open(); }

    // The input of the run, as it was (or will be) applied: each event and
    // note is written after the hash of the frame it is stamped with.
    // Headless, the whole script up front; the window, each as it goes in.
    void record_script(const std::vector<InputEvent>& events);
    void record_event(const InputEvent& event);
    void record_note(std::string_view word, uint64_t frame);

    void frame_shown(Machine& machine, uint64_t k) override;
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

    // Rewinding: a rewind to frame k (drop_after) takes back everything
    // recorded after k, for any of the last `frames` shown frames, so the
    // recording keeps the timeline that was lived last. A recording in a
    // regular file is cut back to where frame k's lines ended; one written
    // to a stream holds back the lines of those frames before writing them.
    // The captures and the GIF keep what was shown, rewinds and all.
    void hold_back(uint64_t frames);
    void drop_after(uint64_t k);

  private:
    struct Line {
        InputEvent event;
        std::string note;  // a note at event.frame in place of the event, when not empty
        bool hash = false; // a frame's hash line (in event.frame, the hash in hash_value) in place of both
        uint64_t hash_value = 0;
    };
    void record_input_until(uint64_t frame);
    void write_line(const Line& line);
    void write_held_until(uint64_t frame);

    RecordingWriter recorder_;
    HashKind hash_ = HashKind::xxh64;  // the recording's digest
    PictureStoreWriter pictures_;
    uint64_t pictures_every_ = 0;
    std::string capture_dir_;
    MadeFolders made_;
    GifWriter gif_;
    uint64_t gif_from_ = 1, gif_to_ = UINT64_MAX;
    std::string gif_path_;
    std::deque<Line> input_;  // not yet written
    uint64_t hold_back_ = 0;
    std::deque<Line> held_;   // written once they are hold_back_ frames old
    uint64_t cut_back_frames_ = 0;  // a file: how many frames' end positions are kept
    struct FrameEnd {
        uint64_t frame = 0;
        long position = 0;    // where the lines after this frame's begin
    };
    std::deque<FrameEnd> frame_ends_;
    std::vector<std::string> errors_;
};

// The --screenshot files: each at its frame, those asked for "last" at the
// end, and a line for each whose frame never came.
class Screenshots : public FrameSink {
  public:
    explicit Screenshots(std::vector<ScreenshotRequest> requests) : requests_(std::move(requests)) {}
    void frame_shown(Machine& machine, uint64_t k) override;
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

  private:
    std::vector<ScreenshotRequest> requests_;
    std::vector<std::string> errors_;
};

}  // namespace platform
