// quillo's start-up and frame loop: the tables built once, the steps of a
// frame in their order, the keys, the mouse travel and turn, the F1
// palette toggle and the bank coupling.
#include "quillo/quillo.h"

#include <cstdio>
#include <cstring>

#include "display/frame_cycle.h"

namespace quillo {

namespace make_code = platform::make_code;

namespace {

// The text starts at (700, 2); its glyphs cover rows 2 to 17. The blank
// covers rows 1 to 17 and runs to the page's last column, so no pixel of an
// earlier, longer or shifted text (a descender on the glyphs' last row, a
// heading of four whole digits) outlives its frame.
constexpr int status_column = 700;
constexpr int status_text_row = 2;
constexpr int status_blank_right = 1023;
constexpr int status_blank_rows = 17;  // rows 1 to 17
constexpr uint32_t status_blank_colour = 0;
constexpr uint32_t status_text_colour = 3;
constexpr std::size_t glyph_width = 8;  // the kit's text is 8 x 16

}  // namespace

void build_pattern_table(Raster& raster, platform::Random& random) {
    for (uint32_t& entry : raster.pattern)
        entry = static_cast<uint32_t>(random.next() >> 8) << 24;
}

// Without a VESA BIOS there is no page to draw on: one line on stderr and
// status 1, as the other programs do.
platform::Step start(State& state, platform::Machine& machine) {
    if (!display::setup(machine, state.raster.frame, display::mode_1024x768)) {
        std::fputs("quillo: no VESA BIOS found\n", stderr);
        return platform::Step::exit(1);
    }
    machine.set_state_probe({&read_technique_state, &state.raster});
    build_pattern_table(state.raster, state.random);
    fill_cell_map(state.map, state.random);
    return platform::Step::run();
}

void draw_status_line(State& state, platform::Machine& machine) {
    for (int row = 1; row <= status_blank_rows; ++row)
        machine.line(status_column, row, status_blank_right, row, status_blank_colour);
    std::snprintf(state.status_line, sizeof state.status_line, "P=%f x=%f y=%f",
                  static_cast<double>(state.view.heading), static_cast<double>(state.camera.cell_shift_x),
                  static_cast<double>(state.camera.cell_shift_y));
    machine.text(status_column, status_text_row, state.status_line, status_text_colour);
    // A text longer than the blank runs on into the next rows from column 0,
    // where no later blank or erase list reaches.
    if (status_column + glyph_width * std::strlen(state.status_line) > static_cast<std::size_t>(status_blank_right) + 1)
        state.raster.frame.current_list().drawn_past();
}

namespace {

// What is drawn first wins: the horizon hides later lines below it.
template <bool Marked>
void draw_cells_in_order(State& state, platform::PageView page, platform::Machine* machine) {
    for (int u = 1; u <= window_cells; ++u) {
        for (int v = 1; v <= window_cells; ++v) {
            CellIndex cell = visiting_order(state.view.heading, u, v);
            uint8_t kind = cell_kind(state.map, state.camera, cell.m, cell.n);
            if (skipped_cell(cell.m, cell.n)) continue;
            CellLine lines[max_cell_lines];
            int count = cell_lines(state.grid, cell.m, cell.n, kind, lines);
            for (int i = 0; i < count; ++i) {
                platform::StrokeIf<Marked> stroke(machine, platform::StrokeKind::horizon, lines[i].x1, lines[i].y1,
                                                  lines[i].x2, lines[i].y2, lines[i].colour, mode_horizon);
                draw_line(state.raster, page, lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2,
                          lines[i].colour, mode_horizon);
            }
        }
    }
}

}  // namespace

void draw_cells(State& state, platform::PageView page, platform::Machine* machine) {
    if (platform::marking_strokes(machine)) draw_cells_in_order<true>(state, page, machine);
    else draw_cells_in_order<false>(state, page, machine);
}

// The port holds the last scan code, so only the most recent key acts and
// it acts on every frame until the next key event. The port is read anew
// for each test.
bool apply_keys(View& view, platform::Machine& machine) {
    auto key = [&machine](uint8_t code) { return machine.inp(platform::port::keyboard_data) == code; };
    if (key(make_code::esc)) return true;
    if (key(make_code::up)) view.travel += 1.0f;
    if (key(make_code::down)) view.travel += -1.0f;
    if (key(make_code::left)) {
        view.bank += angle_step;
        view.heading += angle_step;
    }
    if (key(make_code::right)) {
        view.bank -= angle_step;
        view.heading -= angle_step;
    }
    if (key(make_code::page_up)) view.eye_height += 1.0f;
    if (key(make_code::page_down)) view.eye_height -= 1.0f;
    return false;
}

// Forward motion (negative vertical mickeys) adds travel; the division
// truncates, so fewer than 4 mickeys in a frame do nothing.
void read_mouse(View& view, platform::Machine& machine) {
    int16_t horizontal = 0, vertical = 0;
    machine.mouse_motion(horizontal, vertical);
    view.travel -= static_cast<float>(vertical / mouse_travel_divisor);
    view.previous_heading = view.heading;
    view.heading = static_cast<float>(static_cast<double>(view.heading) + horizontal * mouse_turn);
}

// While F1 is held the palette alternates every frame: the first F1 frame
// loads black again, the second the grey ramp.
void read_palette_key(State& state, platform::Machine& machine) {
    if (machine.inp(platform::port::keyboard_data) != make_code::f1) return;
    display::toggle_palette(machine, state.palette_toggle);
}

void couple_and_decay_bank(View& view) {
    view.bank = (view.previous_heading - view.heading) + view.bank;
    if (view.bank > 0.0f) view.bank -= bank_decay;
    // A separate test that sees the first one's result: a bank smaller than
    // the decay drops below zero and is raised straight back.
    if (view.bank < 0.0f) view.bank += bank_decay;
}

platform::Step step(State& state, platform::Machine& machine) {
    flip(state.raster, machine);
    reset_horizon(state.raster);
    project(state.grid, state.view, state.camera);
    draw_status_line(state, machine);
    draw_cells(state, display::draw_page(machine, state.raster.frame), &machine);
    if (apply_keys(state.view, machine)) return platform::Step::exit(0);
    read_mouse(state.view, machine);
    machine.dos_flush_and_read();  // keeps the type-ahead buffer from filling
    read_palette_key(state, machine);
    update_camera(state.camera, state.view);
    couple_and_decay_bank(state.view);
    return platform::Step::run();
}

}  // namespace quillo
