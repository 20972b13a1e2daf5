// dorvex's set-up, frame loop, keys and end.
//
// A frame runs in a fixed order: new page, mouse, flight, projection, mesh,
// overlays, counter, show, retrace wait, one key. After Esc the frame that
// read it is shown whole, the colour map is painted into that page as the
// exit picture, and the next key's code becomes the exit status.
#include "dorvex/dorvex.h"

#include <cstdio>

#include "display/palette.h"
#include "dorvex/tables.h"

namespace dorvex {

namespace {

constexpr int32_t turn_limit = 300, speed_limit = 200;
constexpr int32_t altitude_low = 250, altitude_high = 650;
constexpr uint8_t edge_line_colour = 64, fps_colour = 63;
constexpr uint8_t input_status_retrace = 0x08;

// The checks: a message and status 0 when the BIOS cannot run the program.
bool vesa_is_usable(platform::Machine& machine) {
    const platform::VbeInfo* info = machine.detect(0);
    if (info == nullptr) {
        machine.console_write("\n\n FATAL ERROR!!!");
        return false;
    }
    if (info->vbe_version < vbe_2_0) {
        char version[64];
        std::snprintf(version, sizeof version, "Your VESA version is %d.%d.\n",
                      info->vbe_version >> 8, info->vbe_version & 0xFF);
        machine.console_write("\n\nThis program requires VESA version 2.0 or higher\n");
        machine.console_write(version);
        machine.console_write("Try UniVBE\n");
        return false;
    }
    return true;
}

// Both requests first, then the checks: -1 for the height map, -2 for the
// colour map. 0 when both were granted.
int allocate_maps(platform::Machine& machine, MapAddresses& maps) {
    maps.height = machine.allocate(height_map_bytes);
    maps.colour = machine.allocate(colour_map_bytes);
    if (maps.height == 0) return -1;
    if (maps.colour == 0) return -2;
    return 0;
}

void clear_pages(platform::Machine& machine, const State& s) {
    machine.set_active_page(0);
    machine.clear(s.loop.clear_colour);
    machine.set_active_page(1);
    machine.set_visual_page(1, true);
    machine.clear(s.loop.clear_colour);
}

// Wait while the retrace bit is set, then until it is set again: the start
// of the next vertical retrace.
void wait_for_retrace(platform::Machine& machine) {
    while (machine.inp(platform::port::input_status) & input_status_retrace) {
    }
    while (!(machine.inp(platform::port::input_status) & input_status_retrace)) {
    }
}

// At most one key a frame; an extended key is its scan code * 256.
void read_one_key(platform::Machine& machine, State& s) {
    if (!machine.key_waiting()) return;
    int32_t code = machine.read_key();
    if (code == 0) code = machine.read_key() * 256;
    act_on_key(s, machine, code);
}

void count_frame(platform::Machine& machine, LoopState& loop) {
    loop.frame_count += 1;
    loop.fps_value = fps_value(loop.frame_count, machine.clock_ticks(), loop.fps_start);
    std::snprintf(loop.fps_text, sizeof loop.fps_text, "FPS: %d", static_cast<int>(loop.fps_value));
    machine.text(720, 10, loop.fps_text, fps_colour);
}

}  // namespace

// ---- flight model ----------------------------------------------------------

int32_t clamped(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int32_t decayed(int32_t value) {
    if (value > 10) return value - 5;
    if (value < -10) return value + 5;
    return value / 2;
}

int32_t wrapped(int32_t value, int32_t range) {
    const int32_t r = value % range;
    return r < 0 ? r + range : r;
}

void steer(Flight& f, int16_t dx, int16_t dy, bool left_button) {
    f.turn_rate += dx;
    if (left_button) f.altitude -= dy;
    else f.speed += dy;
    f.altitude = clamped(f.altitude, altitude_low, altitude_high);
    f.turn_rate = clamped(f.turn_rate, -turn_limit, turn_limit);
    f.speed = clamped(f.speed, -speed_limit, speed_limit);
    f.turn_rate = decayed(f.turn_rate);
    f.speed = decayed(f.speed);
    f.heading = wrapped(f.heading + f.turn_rate, heading_range);
}

void move(Flight& f, const TrigTables& trig) {
    const int32_t index = table_index(f.heading);
    f.x = wrapped(f.x + ((-f.speed * trig.sin[index]) >> 8), position_range);
    f.y = wrapped(f.y + ((-f.speed * trig.cos[index]) >> 8), position_range);
}

uint32_t fps_value(uint32_t frames, uint32_t now, uint32_t start) {
    const uint32_t elapsed = now - start + 1u;
    // Only a clock that ran back by exactly one tick could make this 0.
    if (elapsed == 0) return 0;
    return (frames * 100u) / elapsed;
}

// ---- frame -------------------------------------------------------------------

Maps map_bytes(platform::Machine& machine, const MapAddresses& at) {
    // The allocator's blocks are 16-byte aligned, so the colour map's bytes
    // are aligned for its entries.
    return Maps{machine.memory(at.height, height_map_bytes),
                reinterpret_cast<uint16_t*>(machine.memory(at.colour, colour_map_bytes))};
}

void draw_landscape_frame(State& s, platform::Machine& machine) {
    LoopState& loop = s.loop;
    loop.page ^= 1;
    machine.set_active_page(loop.page);
    machine.clear(loop.clear_colour);

    int16_t dx = 0, dy = 0;
    machine.mouse_motion(dx, dy);
    const bool left_button = (machine.mouse_buttons() & 1u) != 0;
    steer(s.flight, dx, dy, left_button);
    move(s.flight, s.trig);

    const Maps maps = map_bytes(machine, s.maps);
    PageMesh& mesh = s.meshes[loop.page];
    reset_horizons(mesh.horizons);
    const int32_t cell_x = s.flight.x / 16, cell_y = s.flight.y / 16;
    const int32_t index = table_index(s.flight.heading);
    project_grid(mesh, maps, s.trig, cell_x, cell_y, index, s.flight.altitude);
    Raster mesh_raster = active_raster(machine, s.rows);
    machine.set_state_probe({&read_technique_state, &mesh.horizons});
    draw_mesh(mesh, mesh_raster, &machine);
    Raster overlay_raster = active_raster(machine, s.rows);
    {
        platform::Stroke stroke(&machine, platform::StrokeKind::overlay, 0, 0, mini_map_size - 1, mini_map_size - 1,
                                0);
        draw_mini_map(machine, overlay_raster, maps.colour, cell_x, cell_y, s.trig.sin[index],
                      s.trig.cos[index]);
    }
    if (!loop.grey_mode) {
        platform::Stroke sky(&machine, platform::StrokeKind::fill, 0, 0, screen_width - 1, screen_height - 1, 0);
        draw_sky_fill(machine, overlay_raster, mesh.horizons);
    }
    machine.line(0, 0, 0, screen_height - 1, edge_line_colour);
    count_frame(machine, loop);
}

void act_on_key(State& s, platform::Machine& machine, int32_t code) {
    LoopState& loop = s.loop;
    switch (code) {
        case key::esc:
            loop.quit = true;
            break;
        case key::w:
            loop.retrace_wait = !loop.retrace_wait;
            loop.frame_count = 0;
            loop.fps_start = machine.clock_ticks();
            break;
        case key::f1:
            if (loop.grey_mode) {
                load_black_palette(machine, s.palette);
                loop.clear_colour = 255;
            } else {
                load_grey_palette(machine, s.palette);
                loop.clear_colour = 0;
            }
            loop.grey_mode = !loop.grey_mode;
            break;
        case key::f2:
            load_grey_palette(machine, s.palette);
            break;
        default:
            break;
    }
}

// The colour map's low bytes at columns 288-799, rows 0-511 of the page of
// the last frame, the one on the screen.
void draw_exit_picture(const State& s, platform::Machine& machine) {
    const uint16_t* colour = map_bytes(machine, s.maps).colour;
    for (int32_t r = 0; r < map_size; ++r)
        for (int32_t c = 0; c < map_size; ++c)
            machine.put_pixel(288 + c, r, colour[r * map_size + c]);
}

// ---- program -------------------------------------------------------------------

platform::Step start(State& s, platform::Machine& machine) {
    if (!vesa_is_usable(machine)) return platform::Step::exit(0);
    machine.set_mode(display::mode_800x600, 0, 0, 1);
    load_black_palette(machine, s.palette);
    display::set_sync_polarity(machine);
    if (const int status = allocate_maps(machine, s.maps); status != 0)
        return platform::Step::exit(status);
    s.random.seed(machine.time_of_day());
    load_tables(machine, s.trig);
    build_row_address_table(s.rows, machine.detect(0)->bytes_per_scan_line);
    const Maps maps = map_bytes(machine, s.maps);
    build_height_map(maps.height, s.random);
    build_colour_map(maps.height, maps.colour);
    clear_pages(machine, s);
    for (PageMesh& mesh : s.meshes) reset_horizons(mesh.horizons);
    s.loop.fps_start = machine.clock_ticks();
    return platform::Step::run();
}

platform::Step step(State& s, platform::Machine& machine) {
    if (s.phase == Phase::final_key) {
        if (!machine.key_waiting()) return platform::Step::wait_key();
        return platform::Step::exit(machine.read_key());
    }
    draw_landscape_frame(s, machine);
    machine.set_visual_page(s.loop.page, false);
    if (s.loop.retrace_wait) wait_for_retrace(machine);
    read_one_key(machine, s);
    if (!s.loop.quit) return platform::Step::run();
    draw_exit_picture(s, machine);
    s.phase = Phase::final_key;
    return platform::Step::wait_key();
}

}  // namespace dorvex
