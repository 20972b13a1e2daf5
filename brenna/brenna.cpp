// brenna's start-up order and its pass loop.
#include "brenna/brenna.h"

#include <cstdio>
#include <string>

#include "brenna/terrain_startup.h"
#include "display/frame_cycle.h"

namespace brenna {

namespace make_code = platform::make_code;

namespace {

void fail(const std::string& message) {
    // Only prints the line; the caller still has to return the exit step itself.
    std::fprintf(stderr, "brenna: %s\n", message.c_str());
}

// Keeps the low 16 bits, so 32767 + 1 becomes -32768. Callers add in 32 bits first, so the sum
// itself does not overflow.
int16_t wrap16(int32_t value) { return static_cast<int16_t>(value); }

}  // namespace

platform::Step start(State& s, platform::Machine& machine) {
    if (!display::setup(machine, s.raster.frame, display::mode_800x600)) {
        fail("no VESA BIOS found");
        return platform::Step::exit(1);
    }
    // The probe gets the address of s.raster, not a copy, so it refers to this State for as long
    // as it is used.
    machine.set_state_probe({&read_technique_state, &s.raster});
    terrain_startup(s.raster, s.terrain, s.random);
    std::string error;
    if (!machine.data_found(model_file_name)) {
        fail(machine.data_not_found(model_file_name));
        return platform::Step::exit(1);
    }
    if (!load_model(machine.data_path(model_file_name), s.model, error)) {
        fail(error);
        return platform::Step::exit(1);
    }
    // Takes the loaded model, so it has to follow a successful load_model.
    initialise_view(s.view, s.model);
    s.loop.frame_counter = 0;
    return platform::Step::run();
}

void draw_frame(State& s, platform::Machine& machine) {
    flip(s.raster, machine);
    // Fetched after the flip, because the flip changes which page is to be drawn on.
    const platform::PageView page = display::draw_page(machine, s.raster.frame);
    begin_frame_lines(s.raster, !platform::marking_strokes(&machine));
    // Reads current_colour before the terrain step below, so a change made by that step reaches
    // the model one frame later.
    draw_model(s.view, s.model, s.raster, page, s.terrain.current_colour, &machine);
    TerrainLines lines{s.raster, page};
    terrain::step_marking_when_logged(s.terrain, s.random, terrain_colour_mask, lines, machine);
    end_frame_lines(s.raster, page);
}

// Each test reads the port anew. A roll or pitch key rotates the model and
// ends the tests for this frame.
bool apply_keys(State& s, platform::Machine& machine) {
    View& view = s.view;
    // Matches one exact code per read, so two keys held together do not both match the same read.
    auto held = [&](uint8_t code) { return machine.inp(platform::port::keyboard_data) == code; };
    auto turn = [&](float& angle, float by) {
        angle += by;
        rotate_model(view, s.model);
    };
    // Adding as unsigned makes the number wrap at the 32-bit limit, where a signed addition would
    // be undefined.
    if (held(make_code::keypad_plus)) view.selected_polygon = static_cast<int32_t>(static_cast<uint32_t>(view.selected_polygon) + 1u);
    if (held(make_code::keypad_minus)) view.selected_polygon = static_cast<int32_t>(static_cast<uint32_t>(view.selected_polygon) - 1u);
    if (held(make_code::up)) view.depth_offset += 20.0f;
    if (held(make_code::down)) view.depth_offset -= 20.0f;
    if (held(make_code::left)) {
        s.terrain.column_offset = wrap16(s.terrain.column_offset + 1);
        turn(view.roll_angle, angle_step);
        return false;
    }
    if (held(make_code::right)) {
        s.terrain.column_offset = wrap16(s.terrain.column_offset - 1);
        turn(view.roll_angle, -angle_step);
        return false;
    }
    if (held(make_code::home)) {
        turn(view.pitch_angle, angle_step);
        return false;
    }
    if (held(make_code::end)) {
        turn(view.pitch_angle, -angle_step);
        return false;
    }
    if (held(make_code::page_up)) view.height_offset += 4.0f;
    if (held(make_code::page_down)) view.height_offset -= 4.0f;
    // Reached only when no roll or pitch key matched above, since those return first.
    if (held(make_code::esc)) return true;
    if (held(make_code::f1)) display::toggle_palette(machine, s.loop.palette_toggle);
    return false;
}

// Mickeys to the right slide the terrain; the division truncates toward zero.
void read_mouse(State& s, platform::Machine& machine) {
    machine.mouse_motion(s.loop.mouse_dx, s.loop.mouse_dy);
    // 7 mickeys give 1 column, -7 give -1, and 3 give none; the remainder is not carried into the
    // next pass.
    s.terrain.column_offset = wrap16(s.terrain.column_offset + s.loop.mouse_dx / 4);
}

platform::Step step(State& s, platform::Machine& machine) {
    // From 0, passes 0 to 29999 draw and 30000 to 32767 only rotate. The counter then wraps to
    // -32768, which is below the limit, so drawing resumes.
    if (s.loop.frame_counter < drawn_passes) {
        draw_frame(s, machine);
        // Esc leaves before the flush, the mouse and the count. Rotation-only passes do not call
        // apply_keys, so Esc has no effect during them.
        if (apply_keys(s, machine)) return platform::Step::exit(0);
    } else {
        rotate_model(s.view, s.model);
    }
    machine.dos_flush_and_read();  // empties the type-ahead buffer; the key is ignored
    read_mouse(s, machine);
    s.loop.frame_counter = wrap16(s.loop.frame_counter + 1);
    return platform::Step::run();
}

}  // namespace brenna
