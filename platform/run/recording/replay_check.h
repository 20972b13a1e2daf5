// What every replay of a recording checks, natively (--verify) and in the
// browser page: which recordings can be replayed and how, the output that
// compares each shown frame with the hash kept for it, and the judgement
// of how the replay ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/run/options.h"
#include "platform/run/picture.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/session.h"
#include "platform/machine/file_read.h"

namespace platform {

// How to replay a recording: a program that ended by itself must end at the
// same point again, so the replay may go one frame past the recorded end,
// and must not.
struct ReplayPlan {
    uint64_t last_frame = 0;
    bool expect_exit = false;
    RunOptions options;  // headless, with the recording's seed, refresh and frames
};

// The plan for replaying recording (read from path) with program; an error
// line (another program's recording, or one with nothing to check) or "".
std::string plan_replay(const Recording& recording, const char* program, const std::string& path,
                        ReplayPlan& plan);

// Where a replay finds the recorded hashes of a recording read without its
// frames (load_recording's keep_frames false): frame 1's first, then each
// next one as the replay reaches it.
class FrameHashSource {
  public:
    virtual ~FrameHashSource() = default;
    // False when the next hash cannot be had; error() says why.
    virtual bool next(uint64_t& hash) = 0;
    virtual std::string error() const = 0;
};

// The output that checks each shown frame against the recording. It ends
// the run at the first difference (or, given the frames whose pictures are
// kept, at the next of those, for the diff pictures) and when the replay
// goes past the recorded end.
class ReplayChecker : public FrameSink {
  public:
    // reread: the file the recording was read from without its frames
    // (load_recording's keep_frames false), read again for them as the
    // replay goes, so a long recording costs no memory a frame. kept: the
    // hashes of a recording read without its frames from a stream.
    ReplayChecker(const Recording& recording, uint64_t last_frame, std::vector<uint64_t> kept_pictures = {},
                  const std::string& reread = {}, FrameHashSource* kept = nullptr)
        : recording_(recording),
          last_frame_(last_frame),
          kept_(std::move(kept_pictures)),
          reread_path_(reread),
          reread_(reread.empty() ? nullptr : std::make_unique<LineReader>(reread)),
          kept_hashes_(kept) {}
    ~ReplayChecker() override;

    void frame_shown(Machine& machine, uint64_t k) override;

    uint64_t first_bad() const { return first_bad_; }
    // The frame actual() shows: first_bad(), or the next one with a kept picture.
    uint64_t picture_frame() const { return picture_frame_; }
    const Picture& actual() const { return actual_; }
    bool overran() const { return overran_; }
    std::size_t checked() const { return checked_; }
    // "frame K differs from the recording: hash H, recorded R".
    std::string difference_line() const;
    // The file read again no longer held the frame lines it was checked
    // with, or the kept hashes could not be read back.
    const std::string& reread_error() const { return reread_error_; }

  private:
    bool next_frame(uint64_t k, FrameHash& expected);
    void end_with(Machine& machine, Picture picture);

    const Recording& recording_;
    uint64_t last_frame_;
    std::vector<uint64_t> kept_;
    std::size_t next_ = 0, checked_ = 0;
    uint64_t first_bad_ = 0, expected_hash_ = 0, actual_hash_ = 0, picture_frame_ = 0;
    Picture actual_;
    bool overran_ = false;
    std::string reread_path_, reread_error_;
    std::unique_ptr<LineReader> reread_;
    std::vector<std::string_view> words_;
    FrameHashSource* kept_hashes_ = nullptr;
};

// How a replay's end differs from the recorded one: one line ("" when it
// matches), and whether it is the screen left at the end that differs.
struct EndDifference {
    std::string line;
    bool screen_left = false;
};

// After a replay in which no frame differed. shown: the frames the replay
// showed; final_hash: the hash of the screen it left.
EndDifference end_difference(const Recording& recording, const ReplayPlan& plan, const ReplayChecker& checker,
                           const RunEnd& end, uint64_t shown, uint64_t final_hash);

}  // namespace platform
