// Builds soak scripts frame by frame, so events come out in frame order.
#include "tools/soak/soak_script.h"

namespace soak {

namespace {

// Events by shown frame; written out in frame order at the end.
class Timeline {
  public:
    explicit Timeline(uint64_t last) : events_(last + 2) {}
    void add(uint64_t frame, const std::string& event) {
        if (frame < events_.size()) events_[frame].push_back(event);
    }
    std::string text(std::string out) const {
        for (uint64_t k = 1; k < events_.size(); ++k)
            for (const std::string& event : events_[k]) out += std::to_string(k) + " " + event + "\n";
        return out;
    }

  private:
    std::vector<std::vector<std::string>> events_;
};

// One burst over four frames: both extremes, then two full-scale events in
// one frame (their sum leaves 16 bits), then a vertical one.
void burst(Timeline& timeline, uint64_t k, uint64_t last) {
    const char* const events[][2] = {{"mouse 32767 32767", nullptr},
                                     {"mouse -32767 -32767", nullptr},
                                     {"mouse 32767 0", "mouse 32767 0"},
                                     {"mouse 0 -32767", "mouse -32767 32767"}};
    for (uint64_t i = 0; i < 4 && k + i <= last; ++i)
        for (const char* event : events[i])
            if (event) timeline.add(k + i, event);
}

}  // namespace

Plan plan_for(std::string_view program, uint64_t frames, uint64_t offset) {
    Plan plan;
    plan.frames = frames;
    plan.hold_frames = 3000 + offset * 101;
    plan.burst_every = 997 + offset * 2;
    if (program == "brenna") {
        plan.hold = {"KpPlus", "Up", "Home", "PgUp", "KpMinus", "Down", "End", "PgDn", "Right", "Left"};
        plan.turn_key = "Left";
    } else if (program == "quillo") {
        plan.hold = {"Up", "Left", "PgUp", "Down", "Right", "PgDn"};
        plan.turn_key = "Right";
        // A mouse turn banks the picture by the angle turned, and the bank
        // decays by a quarter angle step a frame: a slow drift keeps the
        // bank bounded, so the picture stays a landscape between bursts.
        plan.drift = -4;
    } else if (program == "talpin") {
        plan.hold = {"Up", "Left", "Down", "Right"};
        plan.turn_key = "Left";
        plan.answer_key = "Enter";
    } else if (program == "dorvex") {
        plan.hold = {"w", "F2", "w"};
        plan.mouse_buttons = true;
        plan.drift = -12;
    }
    if (offset % 2 == 1) plan.drift = -plan.drift;
    if (!plan.hold.empty()) {
        const std::size_t shift = offset % plan.hold.size();
        std::vector<std::string> rotated(plan.hold.begin() + static_cast<std::ptrdiff_t>(shift), plan.hold.end());
        rotated.insert(rotated.end(), plan.hold.begin(), plan.hold.begin() + static_cast<std::ptrdiff_t>(shift));
        plan.hold = rotated;
    }
    return plan;
}

std::string make_script(const Plan& p) {
    Timeline t(p.frames + 1);
    // F1 held for two frames: the first loads the black palette, the second
    // the grey ramp, so screenshots show the picture.
    t.add(1, "down F1");
    t.add(3, "up F1");
    const uint64_t phases_start = 10;
    const uint64_t turn_from = p.frames - p.frames / 3;
    for (uint64_t k = 1; k <= p.frames; ++k) {
        if (!p.hold.empty() && k >= phases_start && k < turn_from) {
            const uint64_t phase = (k - phases_start) / p.hold_frames;
            const uint64_t into = (k - phases_start) % p.hold_frames;
            const std::string& key = p.hold[phase % p.hold.size()];
            if (into == 0) t.add(k, "down " + key);
            if (into == p.hold_frames - 1 || k == turn_from - 1) t.add(k, "up " + key);
        }
        if (k == turn_from && !p.turn_key.empty()) t.add(k, "down " + p.turn_key);  // never released
        if (p.mouse_buttons && k % 1500 == 0) t.add(k, "button left down");
        if (p.mouse_buttons && k % 1500 == 700) t.add(k, "button left up");
        if (p.drift != 0 && k % p.drift_every == 0) t.add(k, "mouse " + std::to_string(p.drift) + " 0");
        if (k % p.burst_every == 0) burst(t, k, p.frames);
    }
    if (!p.answer_key.empty()) t.add(p.frames + 1, "down " + p.answer_key);
    return t.text("# soak: " + std::to_string(p.frames) + " frames\n");
}

}  // namespace soak
