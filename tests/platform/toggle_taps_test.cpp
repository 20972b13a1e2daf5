// One press of a toggle key, one one-frame tap, however the person holds
// it; and each program's table names the toggles it has.
#include "platform/run/toggle_taps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "platform/machine/keys.h"
#include "platform/run/pending_input.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

using platform::InputEvent;
using Kind = InputEvent::Kind;

// The first row leaves the last field at its default, so Left and Right stand for keys that are
// not toggles. The last row puts two names in one string, and each of them has to be found as a
// toggle of its own.
constexpr platform::KeyHelp table[] = {
    {"Left / Right", "turn"},
    {"F1", "switch palette", "", true},
    {"w / F2", "two toggles on one row", "", true},
};

// The name must be one key_by_name() knows, as its result is dereferenced unchecked. The event
// carries frame 0, and a release has a DOS code of 0.
InputEvent key(Kind kind, const char* name) {
    platform::KeyCodes codes = *platform::key_by_name(name);
    return {0, kind, codes.scan, kind == Kind::key_down ? codes.dos_code : uint16_t{0}, 0, 0, 0, false};
}

// A person's events as "d:F1" (down, a repeat is another down) and
// "u:F1", and what the program is given, written the same way.
std::string given_for(platform::ToggleTaps& taps, const std::vector<std::string>& person) {
    std::string given;
    for (const std::string& step : person) {
        // Any first letter but 'd' counts as a release; the key name starts after the two
        // characters of "d:".
        InputEvent event = key(step[0] == 'd' ? Kind::key_down : Kind::key_up, step.c_str() + 2);
        // One event in can give none, one or two out, so only the first out.count entries are
        // read.
        platform::ToggleTaps::Given out = taps.given(event);
        for (int i = 0; i < out.count; ++i)
            given += std::string(out.events[i].kind == Kind::key_down ? "d:" : "u:") +
                     std::string(platform::key_name(out.events[i].scan, false)) + " ";
    }
    return given;
}

TEST(ToggleTaps, APressOfAToggleKeyIsOneTapHoweverLongItIsHeld) {
    struct Case {
        const char* what;
        bool raw;
        std::vector<std::string> person;
        const char* given;
    };
    // For F1 held with repeats, the first down gives both "d:F1" and "u:F1"; the later downs and
    // the real release give nothing. Every event written adds a space, hence the one at the end of
    // each expected string.
    const Case cases[] = {
        {"a press and release", false, {"d:F1", "u:F1"}, "d:F1 u:F1 "},
        {"held, with repeats", false, {"d:F1", "d:F1", "d:F1", "u:F1"}, "d:F1 u:F1 "},
        {"two presses", false, {"d:F1", "u:F1", "d:F1", "u:F1"}, "d:F1 u:F1 d:F1 u:F1 "},
        {"each key of a row", false, {"d:w", "d:F2", "u:F2", "u:w"}, "d:w u:w d:F2 u:F2 "},
        {"other keys as held", false, {"d:Left", "d:Left", "u:Left"}, "d:Left d:Left u:Left "},
        {"raw keys: as held", true, {"d:F1", "d:F1", "u:F1"}, "d:F1 d:F1 u:F1 "},
    };
    for (const Case& c : cases) {
        // Each case gets its own ToggleTaps, so no key still counts as held from the case before.
        platform::ToggleTaps taps(table, c.raw);
        EXPECT_EQ(given_for(taps, c.person), c.given) << c.what;
    }
}

TEST(ToggleTaps, MouseEventsPassAndTheTapSpansExactlyOneFrameInTheQueue) {
    platform::ToggleTaps taps(table, false);
    InputEvent motion{0, Kind::mouse_move, 0, 0, 3, -2, 0, false};
    ASSERT_EQ(taps.given(motion).count, 1);
    EXPECT_EQ(taps.given(motion).events[0].dx, 3);

    // Queued as the front ends queue input: the program sees F1 down at
    // port 0x60 for the one frame after the press, then its release.
    platform::Machine machine;
    platform::PendingInput pending;
    platform::ToggleTaps::Given press = taps.given(key(Kind::key_down, "F1"));
    // Both halves of the tap are queued before frame 1, so it is the queue that must hold the
    // release back until frame 2.
    for (int i = 0; i < press.count; ++i) pending.push(press.events[i]);
    std::vector<InputEvent> applied;
    // The third frame shows that nothing further comes out after the release.
    for (uint64_t frame = 1; frame <= 3; ++frame)
        pending.apply(machine, frame, false, [&](const InputEvent& event) { applied.push_back(event); });
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].kind, Kind::key_down);
    EXPECT_EQ(applied[0].frame, 1u);
    EXPECT_EQ(applied[1].kind, Kind::key_up);
    EXPECT_EQ(applied[1].frame, 2u);
}

TEST(ToggleTaps, EachProgramsTableNamesItsToggles) {
    const auto f1 = *platform::key_by_name("F1"), w = *platform::key_by_name("w");
    struct Case {
        std::unique_ptr<platform::Program> program;
        std::vector<uint8_t> toggles;
    };
    Case cases[4];
    cases[0] = {std::make_unique<brenna::Brenna>(), {f1.scan}};
    cases[1] = {std::make_unique<quillo::Quillo>(), {f1.scan}};
    cases[2] = {std::make_unique<dorvex::Dorvex>(), {w.scan, f1.scan}};
    cases[3] = {std::make_unique<talpin::Talpin>(), {f1.scan}};
    for (const Case& c : cases) {
        // The vectors are compared in order, so Dorvex must list w before F1.
        EXPECT_EQ(platform::toggle_keys(c.program->controls()), c.toggles) << c.program->name();
        // Every name on a toggle row is a key name.
        for (const platform::KeyHelp& row : c.program->controls()) {
            if (!row.toggle) continue;
            std::string names = row.keys;
            std::size_t count = 1;
            // The count is one more than the separators: "w / F2" has one, so two names.
            for (std::size_t at = names.find(" / "); at != std::string::npos; at = names.find(" / ", at + 1)) ++count;
            // The span holds this row alone. A name that gives no key would leave fewer codes than
            // names.
            EXPECT_GE(platform::toggle_keys(std::span(&row, 1)).size(), count) << c.program->name() << ": " << row.keys;
        }
    }
}

}  // namespace
