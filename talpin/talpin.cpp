// talpin's start-up, frame loop, controls and normal end.
#include "talpin/talpin.h"

#include <cstdio>

#include "display/frame_cycle.h"

namespace talpin {

namespace make_code = platform::make_code;

namespace {

// The keyboard controller's data port holds the last byte the keyboard
// sent: the make code while a key is held. Each test reads it anew.
bool key_held(platform::Machine& machine, uint8_t make_code) {
    return machine.inp(platform::port::keyboard_data) == make_code;
}

int16_t clamp_eye_distance(int16_t eye) {
    if (eye == nearest_eye - 1) return nearest_eye;
    if (eye == farthest_eye + 1) return farthest_eye;
    return eye;
}

// Horizontal mickeys move the terrain a column per four; the vertical
// count is read and ignored.
void apply_mouse(State& state, platform::Machine& machine) {
    int16_t dx = 0, dy = 0;
    machine.mouse_motion(dx, dy);
    state.controls.mouse_motion = dx;
    state.terrain.column_offset = static_cast<int16_t>(state.terrain.column_offset + dx / 4);
}

// Text mode, the console line, then the wait for the key that ends it.
platform::Step end_normally(State& state, platform::Machine& machine) {
    machine.end_direct_access();
    machine.restore_text_mode();
    machine.console_write(
        console_line(state.raster.frame.draw_page_address, state.raster.frame.bytes_per_scan_line));
    state.waiting_for_key = true;
    return platform::Step::wait_key();
}

// The key read returns the character code, or 0 for an extended key.
platform::Step read_final_key(platform::Machine& machine) {
    if (!machine.key_waiting()) return platform::Step::wait_key();
    return platform::Step::exit(machine.read_key());
}

}  // namespace

void fill_pattern_table(Raster& raster, platform::Random& random) {
    for (int32_t i = 0; i < filled_pattern_entries; ++i)
        raster.pattern[i] = static_cast<uint32_t>((random.next() >> 8) & 0x7F) << 24;
}

platform::Step start(State& state, platform::Machine& machine) {
    if (!display::setup(machine, state.raster.frame, display::mode_1024x768)) {
        std::fputs("talpin: no VESA BIOS found\n", stderr);
        return platform::Step::exit(1);
    }
    machine.set_state_probe({&read_technique_state, &state.raster});
    fill_pattern_table(state.raster, state.random);
    terrain::fill_grid(state.terrain, state.random);
    state.raster.pattern_pointer = terrain_pattern_start;
    return platform::Step::run();
}

bool apply_keys(State& state, platform::Machine& machine) {
    terrain::Terrain& t = state.terrain;
    if (key_held(machine, make_code::esc)) {
        uint8_t misc = machine.inp(platform::port::misc_output_read);
        machine.outp(platform::port::misc_output_write, static_cast<uint8_t>(misc | 0x40));
        return true;
    }
    if (key_held(machine, make_code::up)) t.eye_distance = static_cast<int16_t>(t.eye_distance + 1);
    if (key_held(machine, make_code::down)) t.eye_distance = static_cast<int16_t>(t.eye_distance - 1);
    if (key_held(machine, make_code::left)) t.column_offset = static_cast<int16_t>(t.column_offset - 1);
    if (key_held(machine, make_code::right)) t.column_offset = static_cast<int16_t>(t.column_offset + 1);
    t.eye_distance = clamp_eye_distance(t.eye_distance);
    if (key_held(machine, make_code::f1)) display::toggle_palette(machine, state.controls.palette_toggle);
    return false;
}

platform::Step step(State& state, platform::Machine& machine) {
    if (state.waiting_for_key) return read_final_key(machine);

    flip(state.raster, machine);
    const platform::PageView page = display::draw_page(machine, state.raster.frame);
    TerrainLines lines{state.raster, page};
    terrain::step_marking_when_logged(state.terrain, state.random, terrain_colour_mask, lines, machine);
    {
        platform::Stroke stroke(&machine, platform::StrokeKind::relief, 0, 0, 0, 0, 0);  // the last line's kept runs
        store_kept_runs(state.raster, page);
    }
    if (apply_keys(state, machine)) return platform::Step::exit(0);
    machine.dos_flush_and_read();  // keeps the keys read at the port from piling up
    apply_mouse(state, machine);
    state.frame_counter = static_cast<int16_t>(state.frame_counter + 1);

    // The last frame's picture is never shown: the loop ends before the next flip.
    if (state.frame_counter >= frames_to_run) return end_normally(state, machine);
    return platform::Step::run();
}

std::string console_line(uint32_t draw_page_address, uint32_t bytes_per_scan_line) {
    char line[32];
    std::snprintf(line, sizeof line, "%x  %x\n", draw_page_address, bytes_per_scan_line);
    return line;
}

}  // namespace talpin
