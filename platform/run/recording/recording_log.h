// The recording of a run as it goes, for every host: the hash of each shown
// frame, the input and the notes between them, rewinds taken back, and the
// end line. Headless and in the window it is written to a file (or a pipe)
// as one of the run's outputs; the page keeps it in memory and saves it
// whenever it is asked for.
//
//   RecordingLog log;  log.open(path, header);  run.add_output(log);
//   log.record_event(event) for each event applied (record_hook.h), or the
//   whole script up front (record_script); log.record_note("pause", k).
//
// The pictures kept beside a recording, --capture and --gif are the picture
// outputs' (frame_outputs.h), which hold one of these for the recording.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/input_script.h"
#include "platform/run/options.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/session.h"

namespace platform {

// The header of a recording made with these options (its time of day at
// the start, seed, may be the host's own).
RecordingHeader recording_header_for(const char* program, const RunOptions& options, uint32_t seed);

class RecordingLog : public FrameSink {
  public:
    // Where an event or a note goes among the frame lines.
    enum class Order {
        // After the hash line of the frame it is stamped with: the input a
        // host applies at frame k (before the run's outputs see k), and the
        // script given up front, come after "#@ frame k".
        by_frame,
        // Where it was recorded: a host that hands each shown frame to the
        // log itself (the page) and then applies its input, so input that
        // went in during a key wait comes before the frame it is stamped with.
        as_recorded,
    };

    // A recording to the file, pipe or device at path; "" or what is wrong.
    std::string open(const std::string& path, const RecordingHeader& header);
    // A recording kept in memory (afresh, when one was kept already), to be
    // saved whenever asked; it can always be cut back (hold_back).
    void open_in_memory(const RecordingHeader& header, Order order);
    bool is_open() const { return writer_.is_open(); }
    const RecordingHeader& header() const { return header_; }

    // The input of the run, as it was (or will be) applied, and the notes
    // (pause, advance, resume) of the frame they name.
    void record_script(const std::vector<InputEvent>& events);
    void record_event(const InputEvent& event);
    void record_note(std::string_view word, uint64_t frame);

    // The hash line of frame k, then what waited for it.
    void frame_shown(Machine& machine, uint64_t k) override;
    // The end line for how the run ended, and the file put in place.
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

    // Rewinding: a rewind to frame k (drop_after) takes back everything
    // recorded after k, for any of the last `frames` shown frames, so the
    // recording keeps the timeline that was lived last. A recording in
    // memory or a regular file is cut back to where the first line after
    // k began; one written to a stream holds back the lines of those frames
    // before writing them.
    void hold_back(uint64_t frames);
    void drop_after(uint64_t k);

    // The end line of a run that ends now at the machine's last shown frame:
    // exited, with the program's status and the hash of the picture left.
    RecordingEnd end_of(const Machine& machine, bool exited, int status) const;
    // In memory: the recording so far, ended by `end`, written to path; ""
    // or what is wrong.
    std::string save(const std::string& path, const RecordingEnd& end) const {
        return writer_.save(path, end);
    }

  private:
    struct Line {
        InputEvent event;
        std::string note;   // a note at event.frame in place of the event, when not empty
        bool hash = false;  // a frame's hash line (in event.frame, the hash in hash_value) in place of both
        uint64_t hash_value = 0;
    };
    void start();
    void add(Line line);
    void record_input_until(uint64_t frame);
    void write_line(const Line& line);
    void write_held_until(uint64_t frame);

    RecordingWriter writer_;
    RecordingHeader header_;
    Order order_ = Order::by_frame;
    std::deque<Line> input_;  // not yet written: waits for the hash line of its frame
    uint64_t hold_back_ = 0;
    std::deque<Line> held_;   // written once they are hold_back_ frames old
    uint64_t cut_back_frames_ = 0;  // cut back in place: how many frames' first lines are kept
    struct FrameStart {
        uint64_t frame = 0;
        long position = 0;  // where the first line stamped with this frame (or a later one) began
    };
    std::deque<FrameStart> frame_starts_;
    std::vector<std::string> errors_;
};

}  // namespace platform
