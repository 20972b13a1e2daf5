// The recording of a run as it goes.
#include "platform/run/recording/recording_log.h"

#include <algorithm>

#include "platform/run/recording/frame_hash.h"

namespace platform {

// Turns a run into a sequence of lines: a hash for each shown frame, with the run's events and
// notes among them. In by_frame order, input waits in input_ until frame_shown has written the
// hash of its frame; in as_recorded order it goes straight to write_line. From there a line
// reaches the writer at once, or sits in held_ until it is old enough. The log must be open before
// input is recorded, since add drops what comes earlier, and finish empties both queues before the
// end line.
RecordingHeader recording_header_for(const char* program, const RunOptions& options, uint32_t seed) {
    return {program, seed, options.refresh_hz, options.vbe_present, options.vbe_version, build_identity(),
            HashKind::xxh3};
}

std::string RecordingLog::open(const std::string& path, const RecordingHeader& header) {
    start();
    header_ = header;
    order_ = Order::by_frame;
    return writer_.open(path, header);
}

void RecordingLog::open_in_memory(const RecordingHeader& header, Order order) {
    start();
    header_ = header;
    order_ = order;
    writer_.open_in_memory(header);
}

// What a recording begun afresh keeps of the one before: nothing but how
// far back it can be cut.
void RecordingLog::start() {
    input_.clear();
    held_.clear();
    // Positions left from an earlier recording would make drop_after cut the new one at the wrong
    // place.
    frame_starts_.clear();
}

void RecordingLog::record_script(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) record_event(event);
}

void RecordingLog::record_event(const InputEvent& event) { add({event, {}}); }

void RecordingLog::record_note(std::string_view word, uint64_t frame) {
    Line line;
    line.event.frame = frame;
    line.note = word;
    add(std::move(line));
}

void RecordingLog::add(Line line) {
    if (!is_open()) return;
    if (order_ == Order::as_recorded) write_line(line);
    else input_.push_back(std::move(line));
}

void RecordingLog::write_line(const Line& line) {
    if (hold_back_ != 0) return held_.push_back(line);
    const uint64_t frame = line.event.frame;
    if (cut_back_frames_ != 0 && (frame_starts_.empty() || frame > frame_starts_.back().frame)) {
        // Taken before the line is written, so it is where the frame's first line begins; further
        // lines of the same frame add no entry.
        frame_starts_.push_back({frame, writer_.position()});
        // One more than the frames kept: a rewind over all of them cuts
        // back to where the oldest one's successor began.
        if (frame_starts_.size() > cut_back_frames_ + 2) frame_starts_.pop_front();
    }
    if (line.hash) writer_.frame(frame, line.hash_value);
    else if (line.note.empty()) writer_.event(line.event);
    else writer_.note(line.note, frame);
}

void RecordingLog::record_input_until(uint64_t frame) {
    // Stops at the first later line, so input_ has to be in frame order.
    while (!input_.empty() && input_.front().event.frame <= frame) {
        write_line(input_.front());
        input_.pop_front();
    }
}

void RecordingLog::write_held_until(uint64_t frame) {
    const uint64_t hold = hold_back_;
    // With hold_back_ still set, write_line would put each line back on held_ and the writer would
    // get none.
    hold_back_ = 0;
    while (!held_.empty() && held_.front().event.frame <= frame) {
        write_line(held_.front());
        held_.pop_front();
    }
    hold_back_ = hold;
}

void RecordingLog::hold_back(uint64_t frames) {
    if (writer_.position() >= 0) cut_back_frames_ = frames;
    else hold_back_ = frames;
}

void RecordingLog::drop_after(uint64_t k) {
    auto later = [k](const Line& line) { return line.event.frame > k; };
    std::erase_if(held_, later);
    std::erase_if(input_, later);
    if (cut_back_frames_ == 0) return;
    // Popping from the newest leaves cut at the oldest start after k: with starts for 5, 6, 7 and
    // 8 and k = 6, it ends at the start of 7. When no start is later than k it stays -1 and
    // nothing is cut.
    long cut = -1;
    while (!frame_starts_.empty() && frame_starts_.back().frame > k) {
        cut = frame_starts_.back().position;
        frame_starts_.pop_back();
    }
    if (cut >= 0 && !writer_.cut_back(cut) && errors_.empty())
        errors_.push_back("the recording could not be cut back to frame " + std::to_string(k) + " after a rewind");
}

void RecordingLog::frame_shown(Machine& machine, uint64_t k) {
    if (!is_open()) return;
    Line hash_line;
    hash_line.event.frame = k;
    hash_line.hash = true;
    hash_line.hash_value = screen_hash(machine, header_.hash);
    write_line(hash_line);
    record_input_until(k);
    // The test keeps the unsigned subtraction from wrapping: holding back 60 frames, frame 100
    // writes the lines up to 40, and frame 60 writes none.
    if (hold_back_ != 0 && k > hold_back_) write_held_until(k - hold_back_);
}

RecordingEnd RecordingLog::end_of(const Machine& machine, bool exited, int status) const {
    RecordingEnd end;
    end.frame = machine.shown_frames();
    end.exited = exited;
    end.status = status;
    if (exited) end.hash = screen_hash(machine, header_.hash);
    return end;
}

void RecordingLog::finish(const Machine& machine, const RunEnd& run_end, std::vector<std::string>& errors) {
    if (writer_.is_open()) {
        // Waiting input goes first, because with lines held back it only moves to held_ and is
        // written from there.
        record_input_until(UINT64_MAX);
        write_held_until(UINT64_MAX);
        writer_.end(end_of(machine, run_end.exited, run_end.status));
    }
    if (std::string error = writer_.finish(); !error.empty()) errors_.push_back(error);
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

}  // namespace platform
