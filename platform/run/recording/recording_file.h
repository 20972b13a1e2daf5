// Recordings: input scripts that prove themselves.
//
// A recording is an input script (it plays with --input as any script
// does) whose comments carry what a replay must show. Lines that start
// with "#@" are the recording's own:
//
//   #@ program brenna            which program made it
//   #@ seed 0                    the options that change the picture
//   #@ refresh 60
//   #@ vbe 3.0                   (or none)
//   #@ hash xxh3                 the frame digest (frame_hash.h); a
//                                recording without this line holds xxh64
//   #@ build vesa_suite 1.0.0 (git 63f5c1f), GNU 12.2.0 Release x86_64
//                                the version and build that made it (told,
//                                never checked)
//   #@ state 5e1f... 100         the run went on from a save state (its
//                                checksum) taken after frame 100: the frame
//                                lines start at 101, and --verify needs
//                                --load-state of that state
//   #@ frame 17 0a1b2c3d4e5f6789 the hash of the picture shown at frame 17
//   #@ pause 40                  the window held the program at frame 40,
//   #@ advance 40                ran one frame from there while paused,
//   #@ resume 41                 and went on from frame 41 (notes only: a
//                                replay runs the same frames either way)
//   #@ end 120 exit 0 9f...      the program ended by itself after frame 120
//                                with status 0, leaving that picture on the screen
//   #@ end 120 stopped           the run was stopped after frame 120 (window
//                                closed, --frames reached)
//
// Input events sit between the hash lines in the order they were applied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/input_script.h"
#include "platform/run/output_file.h"
#include "platform/run/recording/frame_hash.h"

namespace platform {

struct RecordingHeader {
    std::string program;
    uint32_t seed = 0;
    int refresh_hz = 60;
    bool vbe_present = true;
    uint16_t vbe_version = 0x0300;  // BCD
    std::string build;
    HashKind hash = HashKind::xxh64;  // the digest of its frame and end lines
    // A run that went on from a save state: its checksum and frame.
    bool from_state = false;
    uint64_t state_checksum = 0;
    uint64_t state_frame = 0;
};

struct FrameHash {
    uint64_t frame = 0;
    uint64_t hash = 0;
};

struct RecordingEnd {
    uint64_t frame = 0;   // the last shown frame
    bool exited = false;  // the program ended by itself (else the run was stopped)
    int status = 0;       // exit status, as DOS reports it
    uint64_t hash = 0;    // the picture left on the screen (exited only)
};

struct Recording {
    RecordingHeader header;
    std::vector<FrameHash> frames;     // frames 1, 2, 3 ... (empty when read without them)
    uint64_t frame_lines = 0;          // the frame lines read: frames 1 to frame_lines (after a state's frame)
    // The last frame the frame lines name.
    uint64_t last_frame_line() const { return header.state_frame + frame_lines; }
    std::optional<RecordingEnd> end;   // missing when the recorder was cut off
    std::vector<InputEvent> events;
};

struct ParsedRecording {
    Recording recording;
    std::string error;  // "FILE:LINE: what is wrong" or "FILE: what is wrong"
    // The error is a gap, a repeat or a step back in the frame lines, or an
    // end that is not the last frame: the recording does not prove every
    // frame it claims, which --verify counts as a failed check.
    bool unproven = false;
};

// The most frames a recording may hold (about 18 hours at 60 Hz): frame
// numbers, the end and the count of frame lines stay within it, so that a
// stream of frame lines costs bounded memory and a replay bounded time.
inline constexpr uint64_t max_recording_frames = 4'000'000;

// This build, as recordings name it.
std::string build_identity();

// "3.0" for 0x0300, "none" when absent.
std::string vbe_text(bool present, uint16_t bcd);

// Reads a recording: the script's events (with the script's own rules) and
// the "#@" lines. A recording needs its program, seed, refresh and vbe
// lines, and its frame lines run 1, 2, 3 ... to the frame its end names.
ParsedRecording parse_recording(std::string_view text, std::string_view name);
// A file, a FIFO or standard input ("-"), read as a stream of lines.
// Without keep_frames the frame lines are checked and counted but not
// kept (a replay of a file reads them again as it goes: ReplayChecker).
ParsedRecording load_recording(const std::string& path, bool keep_frames = true);
// The same, each frame line handed to frame_line as it is read, in place
// of being kept.
ParsedRecording load_recording(const std::string& path, const std::function<void(const FrameHash&)>& frame_line);

// Writes a recording as the run goes, as OutputFile writes: a regular file
// is written under a temporary name and appears under its own name only
// when finished, so a failed run leaves no half-written recording behind.
// Or the recording is kept in memory (open_in_memory) and written out
// whole, with an end line, whenever it is asked for (save).
class RecordingWriter {
  public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;
    ~RecordingWriter();

    // Returns an error message, empty on success.
    std::string open(const std::string& path, const RecordingHeader& header);
    // Starts a recording in memory (afresh, when one was kept already).
    void open_in_memory(const RecordingHeader& header);
    bool is_open() const { return file_ != nullptr || in_memory_; }
    void event(const InputEvent& event);
    void frame(uint64_t frame, uint64_t hash);
    void note(std::string_view word, uint64_t frame);  // pause, advance, resume
    void end(const RecordingEnd& end);
    // Closes and renames; returns an error message, empty on success.
    std::string finish();
    // Where the next line goes in a recording that can be cut back (in
    // memory, or in a regular file), else -1 (a pipe, a device).
    long position();
    // Cuts the recording back to a position that position() gave (a rewind
    // takes back the frames after it); false when it could not.
    bool cut_back(long position);
    // A recording in memory: what it holds so far, with `end` after it,
    // written to path as open() writes; "" or what is wrong.
    std::string save(const std::string& path, const RecordingEnd& end) const;

  private:
    void put(const std::string& line);

    std::FILE* file_ = nullptr;
    OutputFile output_;
    bool seekable_ = false;
    bool in_memory_ = false;
    std::string text_;  // in memory: the recording so far
};

}  // namespace platform
