// What a run can write about every shown frame, headless or in the window:
// a recording (input, picture hashes, and optionally the pictures
// themselves), numbered PNGs of every frame, an animated GIF. The front end
// calls frame_shown at each shown frame, after that frame's input, so the
// screen is captured once and handed to each output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_script.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/recording/gif_writer.h"
#include "platform/recording/picture_store.h"
#include "platform/recording/recording_file.h"

namespace platform {

struct OutputRequest {
    std::string record_path;
    uint64_t pictures_every = 0;  // keep every Nth picture beside the recording; 0: none
    std::string capture_dir;
    std::string gif_path;
    int gif_fps = 50;
    int refresh_hz = 60;
};

// What the options ask for; the header of a recording made with them.
OutputRequest output_request_from(const RunOptions& options);
RecordingHeader recording_header_for(const char* program, const RunOptions& options, uint32_t seed);

// The name --capture gives shown frame k in its folder.
std::string capture_name(uint64_t frame);

class FrameOutputs {
  public:
    // Creates the files and folders asked for; returns an error or "".
    std::string open(const OutputRequest& request, const RecordingHeader& header);
    bool active() const { return recorder_.is_open() || !capture_dir_.empty() || gif_.is_open(); }
    bool recording() const { return recorder_.is_open(); }

    // Headless recording: the script's events, written before the hash of
    // the frame they are stamped with.
    void record_script(std::vector<InputEvent> events) { script_ = std::move(events); }
    // The window: an event as it was applied.
    void record_event(const InputEvent& event) { recorder_.event(event); }
    void record_note(std::string_view word, uint64_t frame) { recorder_.note(word, frame); }

    void frame_shown(const Machine& machine, uint64_t k);
    // The run is over: exited tells whether the program ended by itself
    // (then status is its exit status). Adds a line to errors for each
    // output that could not be written.
    void finish(const Machine& machine, bool exited, int status, std::vector<std::string>& errors);

  private:
    void record_script_until(uint64_t frame);

    RecordingWriter recorder_;
    PictureStoreWriter pictures_;
    uint64_t pictures_every_ = 0;
    std::string capture_dir_;
    GifWriter gif_;
    std::vector<InputEvent> script_;
    std::size_t script_next_ = 0;
    std::vector<std::string> errors_;
};

// A front end that adds the outputs to another (the headless runner's).
class FrontEndWithOutputs : public FrontEnd {
  public:
    FrontEndWithOutputs(FrontEnd& inner, FrameOutputs& outputs) : inner_(inner), outputs_(outputs) {}
    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    uint32_t clock_ticks(const Machine& machine) override { return inner_.clock_ticks(machine); }
    uint32_t time_of_day(const Machine& machine) override { return inner_.time_of_day(machine); }
    bool in_retrace(Machine& machine) override { return inner_.in_retrace(machine); }
    void console_output(std::string_view text) override { inner_.console_output(text); }

  private:
    FrontEnd& inner_;
    FrameOutputs& outputs_;
};

}  // namespace platform
