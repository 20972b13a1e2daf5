// The window's input collector, as a person's keyboard feeds it: a toggle
// key's press is one tap, and while the program is paused a press counts
// only if the key is still down when the program runs again, while a key
// that went in before always gets its release.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"
#include "platform/machine/machine.h"
#include "platform/window/input_collector.h"

namespace {

using platform::InputCollector;
using platform::InputEvent;

constexpr uint8_t f1 = 0x3B, left = 0x4B, a = 0x1E;
constexpr platform::KeyHelp keys[] = {{"F1", "switch palette", "", true}, {"Left / Right", "roll"}};

struct Case {
    const char* name;
    bool raw_keys;
    // Feeds the collector; frame(k) applies what is queued at shown frame k.
    std::function<void(InputCollector&, const std::function<void(uint64_t)>&)> feed;
    std::string applied;  // "FRAME down|up SCAN", a space after each
};

const Case cases[] = {
    {"AHeldToggleKeyIsOneTap", false,
     [](InputCollector& in, auto frame) {
         in.key_down(f1, false);
         frame(1);
         in.key_down(f1, false);  // repeats while held
         frame(2);
         in.key_down(f1, false);
         frame(3);
         in.key_up(f1);
         frame(4);
     },
     "1 down 59 2 up 59 "},
    {"RawKeysGiveTheToggleKeyAsHeld", true,
     [](InputCollector& in, auto frame) {
         in.key_down(f1, false);
         frame(1);
         frame(2);
         in.key_up(f1);
         frame(3);
     },
     "1 down 59 3 up 59 "},
    {"APressLetGoWhilePausedNeverGoesIn", false,
     [](InputCollector& in, auto frame) {
         in.hold(true);
         in.key_down(left, false);
         in.key_up(left);
         in.key_down(a, false);
         in.key_up(a);
         in.motion(40, 40);
         in.hold(false);
         frame(1);
     },
     ""},
    {"AKeyStillDownWhenThePauseEndsGoesInThen", false,
     [](InputCollector& in, auto frame) {
         in.hold(true);
         in.key_down(left, false);
         frame(1);  // paused: nothing yet
         in.hold(false);
         frame(2);
         in.key_up(left);
         frame(3);
     },
     "2 down 75 3 up 75 "},
    {"AKeyHeldFromBeforeThePauseIsLetGoWhilePaused", false,
     [](InputCollector& in, auto frame) {
         in.key_down(left, false);
         frame(1);
         in.hold(true);
         in.key_down(left, false);  // its repeats while paused
         in.key_up(left);
         in.hold(false);
         frame(2);
     },
     "1 down 75 2 up 75 "},
};

class InputCollectorCase : public ::testing::TestWithParam<Case> {};

TEST_P(InputCollectorCase, GivesTheProgramWhatItShouldSee) {
    const Case& c = GetParam();
    platform::Machine machine;
    InputCollector in(1.0, platform::KeyTable(keys), c.raw_keys);
    std::string applied;
    auto frame = [&](uint64_t k) {
        in.apply(machine, k, false, [&](const InputEvent& e) {
            if (e.kind != InputEvent::Kind::key_down && e.kind != InputEvent::Kind::key_up) {
                applied += std::to_string(e.frame) + " other ";
                return;
            }
            applied += std::to_string(e.frame) + (e.kind == InputEvent::Kind::key_down ? " down " : " up ") +
                       std::to_string(e.scan) + " ";
        });
    };
    c.feed(in, frame);
    EXPECT_EQ(applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, InputCollectorCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
