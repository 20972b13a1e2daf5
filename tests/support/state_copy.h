// A program's state copied mid-run onto a second machine: the copy must
// draw the same frames there as the original drew on the first. A state that
// kept a pointer into its machine would draw into the first machine's pages,
// or read the first machine's memory, scrambled by then.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace test_support {

// What the program sees of the first machine, on the second: the mode, both
// pages' pixels, the memory it allocated (at the same addresses), the active
// and shown pages and the key held at the port.
inline void mirror_machine(platform::Machine& to, const platform::Machine& from, uint16_t mode, uint8_t held_key) {
    to.set_mode(mode, 1, 1, 2);
    for (int page = 0; page < 2; ++page)
        std::memcpy(to.page_bytes(page), from.page_bytes(page), from.page_size());
    for (const platform::Machine::MemoryBlock& block : from.memory_blocks()) {
        ASSERT_EQ(to.allocate(block.bytes), block.address);
        std::memcpy(to.memory(block.address, block.bytes), from.memory(block.address, block.bytes), block.bytes);
    }
    to.set_visual_page(from.visible_page(), false);
    to.set_active_page(from.active_page());
    to.key_down(held_key, 0);
}

// Both pages' pixels and the page on show.
struct Screens {
    std::vector<uint8_t> pixels;
    int shown = 0;

    explicit Screens(const platform::Machine& m) : shown(m.visible_page()) {
        const std::size_t page = static_cast<std::size_t>(m.width()) * static_cast<std::size_t>(m.height());
        for (int p = 0; p < 2; ++p) pixels.insert(pixels.end(), m.page_bytes(p), m.page_bytes(p) + page);
    }
};

// The first pixel where the two differ, or "" when none does.
inline std::string first_difference(const Screens& a, const Screens& b, int width) {
    const std::size_t page = a.pixels.size() / 2;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i])
            return "page " + std::to_string(i / page) + ", row " + std::to_string(i % page / width) + ", column " +
                   std::to_string(i % page % width);
    if (a.shown != b.shown) return "the page on show";
    return "";
}

// Everything of the machine a program could have kept a pointer into, its
// pages and its allocations, overwritten.
inline void scramble_memory(platform::Machine& machine) {
    for (int page = 0; page < 2; ++page) std::memset(machine.page_bytes(page), 0x5A, machine.page_size());
    for (const platform::Machine::MemoryBlock& block : machine.memory_blocks())
        std::memset(machine.memory(block.address, block.bytes), 0x5A, block.bytes);
}

// Runs `before` steps of the state on `machine` with the key held and copies
// the state onto a mirror of the machine. The original goes on for `after`
// steps with a mouse motion each, and what it draws is kept; then the first
// machine's memory is scrambled and the copy takes the same steps on the
// mirror, which must draw the same after every step.
template <class State, class StepFn>
void expect_copy_draws_alike(platform::Machine& machine, State& state, StepFn step, uint16_t mode,
                             uint8_t held_key, int before, int after) {
    machine.key_down(held_key, 0);
    for (int i = 0; i < before; ++i) step(state, machine);
    auto copy = std::make_unique<State>(state);
    platform::Machine other;
    mirror_machine(other, machine, mode, held_key);
    ASSERT_EQ(first_difference(Screens(machine), Screens(other), machine.width()), "");
    std::vector<Screens> drawn;
    for (int i = 0; i < after; ++i) {
        machine.mouse_move(9, -5);
        step(state, machine);
        drawn.emplace_back(machine);
    }
    scramble_memory(machine);
    for (int i = 0; i < after; ++i) {
        other.mouse_move(9, -5);
        step(*copy, other);
        ASSERT_EQ(first_difference(drawn[i], Screens(other), machine.width()), "") << "step " << i + 1 << " after the copy";
    }
}

}  // namespace test_support
