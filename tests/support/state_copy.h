// A program's state copied mid-run onto a second machine: the copy must
// draw the same frames there as the original goes on drawing on the first.
// A state that kept a pointer into its machine would draw into the first
// machine's pages and leave the second machine's as they were.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace test_support {

// What the program sees of the first machine, on the second: the mode, both
// pages' pixels, the active and shown pages and the key held at the port.
inline void mirror_machine(platform::Machine& to, platform::Machine& from, uint16_t mode, uint8_t held_key) {
    to.set_mode(mode, 1, 1, 2);
    for (int page = 0; page < 2; ++page)
        std::memcpy(to.page_bytes(page), from.page_bytes(page), from.page_size());
    to.set_visual_page(from.visible_page(), false);
    to.set_active_page(from.active_page());
    to.key_down(held_key, 0);
}

// The first pixel where the two machines' pages differ, or "" when none does.
inline std::string first_difference(const platform::Machine& a, const platform::Machine& b) {
    const uint32_t pixels = static_cast<uint32_t>(a.width()) * static_cast<uint32_t>(a.height());
    for (int page = 0; page < 2; ++page)
        for (uint32_t i = 0; i < pixels; ++i)
            if (a.page_bytes(page)[i] != b.page_bytes(page)[i])
                return "page " + std::to_string(page) + ", row " + std::to_string(i / a.width()) + ", column " +
                       std::to_string(i % a.width());
    if (a.visible_page() != b.visible_page()) return "the page on show";
    return "";
}

// Runs `before` steps of the state on `machine` with the key held, copies
// the state onto a mirror of the machine, then steps both `after` times with
// the same mouse motion and compares every page after every step.
template <class State, class StepFn>
void expect_copy_draws_alike(platform::Machine& machine, State& state, StepFn step, uint16_t mode,
                             uint8_t held_key, int before, int after) {
    machine.key_down(held_key, 0);
    for (int i = 0; i < before; ++i) step(state, machine);
    auto copy = std::make_unique<State>(state);
    platform::Machine other;
    mirror_machine(other, machine, mode, held_key);
    ASSERT_EQ(first_difference(machine, other), "");
    for (int i = 0; i < after; ++i) {
        machine.mouse_move(9, -5);
        other.mouse_move(9, -5);
        step(state, machine);
        step(*copy, other);
        ASSERT_EQ(first_difference(machine, other), "") << "step " << i + 1 << " after the copy";
    }
}

}  // namespace test_support
