// Snapshots, the input since the oldest, and re-runs from them.
#include "platform/states/timeline.h"

#include <algorithm>

#include "platform/states/save_state.h"

namespace platform {

namespace {

// Raw images a segment holds at most (its first and one every stride), and
// the room the budget always leaves for them.
constexpr uint64_t segment_images = 7;
constexpr uint64_t segment_room_kept = 2;

}  // namespace

// The host of a re-run: the live host's time (counted, or its answers
// again) and the input it applied, played back from one point of the logs.
class ReplayHost : public Host {
  public:
    ReplayHost(const Timeline& timeline, Timeline::LogIndex from, uint64_t picture_frame, Picture* picture)
        : t_(timeline), next_(from), picture_frame_(picture_frame), picture_(picture) {}

    void frame_shown(Machine& machine, uint64_t k, bool) override {
        while (has(t_.input_, next_.input, t_.base_.input) && at(t_.input_, next_.input, t_.base_.input).frame <= k)
            apply_event(machine, at(t_.input_, next_.input++, t_.base_.input));
        if (picture_ && k == picture_frame_) *picture_ = capture_screen(machine);
    }
    uint32_t clock_ticks(const Machine& machine) override {
        if (!t_.clock_.virtual_time && has(t_.clock_log_, next_.clock, t_.base_.clock))
            return at(t_.clock_log_, next_.clock++, t_.base_.clock);
        return static_cast<uint32_t>(machine.shown_frames() * 100u / static_cast<uint64_t>(t_.clock_.refresh_hz));
    }
    uint32_t time_of_day(const Machine& machine) override {
        if (!t_.clock_.virtual_time && has(t_.time_log_, next_.time, t_.base_.time))
            return at(t_.time_log_, next_.time++, t_.base_.time);
        return t_.clock_.seed +
               static_cast<uint32_t>(machine.shown_frames() / static_cast<uint64_t>(t_.clock_.refresh_hz));
    }
    bool in_retrace(Machine&) override { return retrace_ = !retrace_; }
    void deliver_key(Machine& machine) override {
        while (has(t_.input_, next_.input, t_.base_.input) && !machine.key_waiting())
            apply_event(machine, at(t_.input_, next_.input++, t_.base_.input));
    }
    const Timeline::LogIndex& next() const { return next_; }

  private:
    template <class Log>
    static bool has(const Log& log, uint64_t index, uint64_t base) { return index - base < log.size(); }
    template <class Log>
    static const typename Log::value_type& at(const Log& log, uint64_t index, uint64_t base) {
        return log[static_cast<std::size_t>(index - base)];
    }

    const Timeline& t_;
    Timeline::LogIndex next_;
    uint64_t picture_frame_;
    Picture* picture_;
    bool retrace_ = false;
};

namespace {

// Steps the program from the state the machine holds until the boundary
// after frame k (every boundary passed goes to at_boundary), with host as
// the machine's host meanwhile. False when the program ends or waits for a
// key the log does not hold: the log then is not the run's.
template <class AtBoundary>
bool step_until(uint64_t k, Machine& machine, Program& program, Step& last, ReplayHost& host, AtBoundary&& at_boundary) {
    Host* live = machine.host();
    machine.set_host(&host);
    bool reached = true;
    while (machine.shown_frames() < k) {
        if (last.kind == Step::Kind::exit) {
            reached = false;
            break;
        }
        if (last.kind == Step::Kind::wait_key && !machine.key_waiting()) {
            host.deliver_key(machine);
            if (!machine.key_waiting()) {
                reached = false;
                break;
            }
        }
        last = program.step(machine);
        at_boundary(last);
    }
    machine.set_host(live);
    return reached;
}

}  // namespace

void Timeline::record_input(const InputEvent& event) { input_.push_back(event); }

Timeline::LogIndex Timeline::log_end() const {
    return {base_.input + input_.size(), base_.clock + clock_log_.size(), base_.time + time_log_.size()};
}

void Timeline::step_ended(Machine& machine, Program& program, Step& last) {
    last_frame_ = machine.shown_frames();
    take_packed(false);
    if (last.kind == Step::Kind::exit) return;
    if (!snapshots_.empty() && last_frame_ < snapshots_.back().frame + interval_) return;
    if (!snapshots_.empty() && last_frame_ == snapshots_.back().frame) return;
    take_packed(true);  // the snapshot before, packed long since but for a starved machine
    Snapshot snapshot;
    snapshot.frame = last_frame_;
    snapshot.logs = log_end();
    std::string image = capture_state(machine, program, last, std::move(spare_));
    spare_ = {};
    if (image.capacity() > image.size() + image.size() / 16) image.shrink_to_fit();  // grown as it was written
    snapshot.job = std::make_shared<PackJob>(std::move(image));
    snapshot.raw_size = snapshot.job->raw().size();
    packer_->pack(snapshot.job);
    snapshots_.push_back(std::move(snapshot));
    trim();
    take_packed(false);
}

void Timeline::take_packed(bool wait) {
    for (Snapshot& s : snapshots_) {
        if (!s.job) continue;
        if (wait) packer_->wait(*s.job);
        if (!s.job->done()) continue;
        s.packed = s.job->take_packed();
        spare_ = s.job->take_raw();  // the next snapshot's room
        s.job.reset();
    }
}

void Timeline::finish_packing() { take_packed(true); }

bool Timeline::raw_image(const Snapshot& s, std::string& out) const {
    if (!s.job) return SnapshotPacker::unpack(s.packed, s.raw_size, out);
    out = s.job->raw();
    return true;
}

bool Timeline::last_clock(uint32_t& ticks) const {
    if (clock_log_.empty()) return false;
    ticks = clock_log_.back();
    return true;
}

std::size_t Timeline::bytes() const {
    std::size_t total = sizeof *this + sizeof *packer_;
    total += input_.size() * sizeof(InputEvent) + (clock_log_.size() + time_log_.size()) * sizeof(uint32_t);
    for (const Snapshot& s : snapshots_)
        total += sizeof s + s.packed.capacity() + (s.job ? sizeof *s.job + s.job->bytes() : 0);
    for (const RawImage& r : segment_.images) total += sizeof r + r.image.size();
    return total + spare_.capacity();
}

std::size_t Timeline::newest_room() const {
    if (snapshots_.empty()) return 0;
    const std::size_t raw = snapshots_.back().raw_size;
    return sizeof(PackJob) + raw + raw / 16 + SnapshotPacker::bound(raw);  // its raw image (kept as room for the next) and packed
}

std::size_t Timeline::held_bytes() const {
    std::size_t total = input_.size() * sizeof(InputEvent) + (clock_log_.size() + time_log_.size()) * sizeof(uint32_t);
    for (const Snapshot& s : snapshots_) total += sizeof s + (&s == &snapshots_.back() ? 0 : s.packed.size());
    return total + newest_room() + sizeof *packer_;
}

// The oldest snapshots go once a later one covers the frames kept; then,
// while over the budget (less room for two raw images of a re-run), every
// other snapshot but the first and the last. All but the newest are packed
// by now, so what goes depends on the run alone.
void Timeline::trim() {
    while (snapshots_.size() >= 2 && last_frame_ >= limits_.frames && snapshots_[1].frame <= last_frame_ - limits_.frames)
        snapshots_.pop_front();
    const LogIndex keep_from = snapshots_.front().logs;
    auto drop_before = [](auto& log, uint64_t& base, uint64_t index) {
        while (base < index && !log.empty()) {
            log.pop_front();
            ++base;
        }
    };
    drop_before(input_, base_.input, keep_from.input);
    drop_before(clock_log_, base_.clock, keep_from.clock);
    drop_before(time_log_, base_.time, keep_from.time);
    const std::size_t segment_room = segment_room_kept * (snapshots_.back().raw_size + sizeof(RawImage)) + sizeof *this;
    const std::size_t budget = limits_.bytes > segment_room ? limits_.bytes - segment_room : 0;
    while (held_bytes() > budget && snapshots_.size() > 2) {
        interval_ *= 2;
        std::deque<Snapshot> kept;
        for (std::size_t i = 0; i < snapshots_.size(); ++i)
            if (i % 2 == 0 || i + 1 == snapshots_.size()) kept.push_back(std::move(snapshots_[i]));
        snapshots_ = std::move(kept);
        segment_ = {};
    }
}

const Timeline::Snapshot* Timeline::snapshot_at_or_before(uint64_t k) const {
    const Snapshot* found = nullptr;
    for (const Snapshot& s : snapshots_) {
        if (s.frame > k) break;
        found = &s;
    }
    return found;
}

// One re-run over the stretch from a snapshot to the next, keeping a raw
// image every stride frames.
bool Timeline::fill_segment(const Snapshot& from, Machine& machine, Program& program) {
    segment_ = {};
    uint64_t end = last_frame_ + 1;
    for (const Snapshot& s : snapshots_)
        if (s.frame > from.frame) {
            end = s.frame;
            break;
        }
    RawImage first{from.frame, from.logs, {}};
    if (!raw_image(from, first.image)) return false;
    Step last;
    if (!restore_state(first.image, machine, program, last).empty()) return false;
    segment_.first = from.frame;
    segment_.end = end;
    segment_.images.push_back(std::move(first));
    // As many raw images as the budget has room for, up to segment_images.
    const std::size_t image_bytes = from.raw_size + sizeof(RawImage);
    const std::size_t used = sizeof *this + held_bytes() + image_bytes;
    const uint64_t room = limits_.bytes > used ? (limits_.bytes - used) / image_bytes : 0;
    const uint64_t more = std::min<uint64_t>(room, segment_images - 1);
    const uint64_t stride = std::max<uint64_t>(limits_.segment_stride, (end - from.frame) / (more + 1) + 1);
    uint64_t next_image = from.frame + stride;
    ReplayHost host(*this, from.logs, 0, nullptr);
    return step_until(end - 1, machine, program, last, host, [&](const Step& step) {
        if (machine.shown_frames() < next_image || machine.shown_frames() >= end - 1) return;
        if (segment_.images.size() > more) return;
        segment_.images.push_back({machine.shown_frames(), host.next(), capture_state(machine, program, step)});
        next_image = machine.shown_frames() + stride;
    });
}

// The picture shown at k needs a re-run that shows k: it starts from an
// image taken before k. The state after k alone may start from one at k.
bool Timeline::run_to(uint64_t k, Machine& machine, Program& program, Step& last, Picture* picture, LogIndex& at) {
    if (snapshots_.empty() || k > last_frame_ || (picture && k == 0)) return false;
    const uint64_t start_by = picture ? k - 1 : k;
    if (start_by < first_frame()) return false;
    if (segment_.images.empty() || start_by < segment_.first || start_by >= segment_.end) {
        const Snapshot* from = snapshot_at_or_before(start_by);
        if (from == nullptr || !fill_segment(*from, machine, program)) {
            segment_ = {};
            return false;
        }
    }
    const RawImage* best = &segment_.images.front();
    for (const RawImage& image : segment_.images)
        if (image.frame <= start_by) best = &image;
    if (!restore_state(best->image, machine, program, last).empty()) return false;
    at = best->logs;
    if (best->frame == k) return true;
    ReplayHost host(*this, best->logs, k, picture);
    const bool reached = step_until(k, machine, program, last, host, [](const Step&) {});
    at = host.next();
    return reached;
}

bool Timeline::picture_at(uint64_t k, Machine& machine, Program& program, Picture& picture) {
    Step last;
    LogIndex at;
    return run_to(k, machine, program, last, &picture, at);
}

bool Timeline::rewind_to(uint64_t k, Machine& machine, Program& program, Step& last) {
    LogIndex at;
    if (!run_to(k, machine, program, last, nullptr, at)) return false;
    while (!snapshots_.empty() && snapshots_.back().frame > k) {
        if (snapshots_.back().job) packer_->wait(*snapshots_.back().job);  // no image in flight is left uncounted
        snapshots_.pop_back();
    }
    input_.resize(static_cast<std::size_t>(at.input - base_.input));
    clock_log_.resize(static_cast<std::size_t>(at.clock - base_.clock));
    time_log_.resize(static_cast<std::size_t>(at.time - base_.time));
    last_frame_ = k;
    segment_ = {};
    return true;
}

}  // namespace platform
