// What a run can write about every shown frame, headless or in the window:
// a recording (recording_log.h) and the picture outputs beside it: the
// pictures kept with the recording, numbered PNGs of every frame, an
// animated GIF. One output of the run (session.h): the screen is captured
// once a frame and handed to each picture file.
#pragma once

#include <cstdint>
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
#include "platform/run/recording/recording_log.h"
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

// What the options ask for.
OutputRequest output_request_from(const RunOptions& options);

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
    // The recording: its input, notes and rewinds go to it directly. The
    // captures, the kept pictures and the GIF keep what was shown, rewinds
    // and all.
    RecordingLog& recording() { return recording_; }
    const RecordingLog& recording() const { return recording_; }
    bool keeps_pictures() const { return pictures_.is_open(); }

    void frame_shown(Machine& machine, uint64_t k) override;
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

  private:
    RecordingLog recording_;
    PictureStoreWriter pictures_;
    uint64_t pictures_every_ = 0;
    std::string capture_dir_;
    MadeFolders made_;
    GifWriter gif_;
    uint64_t gif_from_ = 1, gif_to_ = UINT64_MAX;
    std::string gif_path_;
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
