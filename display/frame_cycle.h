// The display set-up and the page flip shared by brenna, quillo and talpin
// (their palettes are in palette.h).
//
// Two pages live in video memory, cleared at set-up. Every segment a
// rasterizer draws with a recording mode goes into the erase list of its
// page, and the flip that makes that page the draw page again wipes those
// segments. Redrawing them in the background colour leaves the whole page
// background, so while the list holds everything drawn on the page the flip
// clears the page instead, which is the same and much cheaper; a page that
// ever got something the list does not hold is erased by redrawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/palette.h"
#include "platform/machine/machine.h"
#include "platform/machine/strokes.h"

namespace display {

// Background palette index and the erase colour (four background pixels).
inline constexpr uint8_t background = 0xFF;
inline constexpr uint32_t erase_colour = 0xFFFFFFFFu;

// VESA mode numbers with the kit's linear (0x4000) and multi-buffer (0x2000)
// flags, as the programs pass them.
inline constexpr uint16_t mode_800x600 = 0x6103;
inline constexpr uint16_t mode_1024x768 = 0x6105;

// Segments drawn on one page during one frame. Slot 0 is never used, so a
// list of Capacity slots holds Capacity - 1 segments. Coordinates are kept
// whole (not cut to 16 bits) so that a segment is always erased exactly
// where it was drawn.
template <std::size_t Capacity>
struct EraseList {
    int32_t next_slot = 1;
    // Everything on the page that is not background was drawn by the
    // segments in the list. Lost for good when the list runs full or a
    // program draws on the page past it: what was missed stays on the page
    // until some later erase happens to cross it.
    bool holds_page = true;
    int32_t x1[Capacity];
    int32_t y1[Capacity];
    int32_t x2[Capacity];
    int32_t y2[Capacity];

    int32_t count() const { return next_slot - 1; }
    // Something other than background went on the page without a record.
    void drawn_past() { holds_page = false; }
    // A full list takes no more segments: nothing is ever written past it.
    void record(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        if (next_slot >= static_cast<int32_t>(Capacity)) {
            holds_page = false;
            return;
        }
        x1[next_slot] = ax;
        y1[next_slot] = ay;
        x2[next_slot] = bx;
        y2[next_slot] = by;
        ++next_slot;
    }
    // One line a rasterizer draws: recorded in a recording mode (1 and up);
    // in mode 0 (the erase) it keeps the list whole only in the erase colour.
    void note_line(int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t colour, int mode) {
        if (mode >= 1)
            record(ax, ay, bx, by);
        else if (colour != erase_colour)
            drawn_past();
    }
};

// The raster-state fields the set-up and the flip own. Each program embeds
// one in its raster state. Plain values: the kit's record is read through
// the machine when the draw page moves, and the draw page's bytes are found
// from its emulated address, so a copied state runs on another machine.
template <std::size_t Capacity>
struct FrameState {
    uint32_t draw_page_address = 0;
    uint32_t bytes_per_scan_line = 0;
    int16_t page_flag = 1;  // 1: new segments go to list A (drawn on page 0)
    EraseList<Capacity> list_a;
    EraseList<Capacity> list_b;

    EraseList<Capacity>& current_list() { return page_flag == 1 ? list_a : list_b; }
};

// The bytes of the page the draw page address names, in this machine. Taken
// afresh for every step: a view is never kept in a state.
template <std::size_t Capacity>
platform::PageView draw_page(platform::Machine& machine, const FrameState<Capacity>& frame) {
    return machine.page_view(frame.draw_page_address);
}

// The set-up in the order the programs rely on. false when the machine has
// no VESA BIOS (nothing else is checked).
template <std::size_t Capacity>
bool setup(platform::Machine& machine, FrameState<Capacity>& frame, uint16_t mode) {
    const platform::VbeInfo* info = machine.detect(0);
    frame.list_a.next_slot = 1;
    frame.list_b.next_slot = 1;
    frame.list_a.holds_page = true;
    frame.list_b.holds_page = true;
    frame.page_flag = 1;
    if (info == nullptr) return false;
    machine.set_mode(mode, 1, 1, 2);
    frame.bytes_per_scan_line = info->bytes_per_scan_line;
    frame.draw_page_address = info->active_page_address;
    machine.set_active_page(1);
    machine.clear(background);
    machine.set_active_page(0);
    machine.clear(background);
    load_black_palette(machine);
    set_sync_polarity(machine);
    return true;
}

// First step of every drawn frame: show the page finished last frame, make
// the other one the draw page and erase from it, most recent first, the
// segments drawn on it two flips ago. erase(page, x1, y1, x2, y2) draws one
// segment on the new draw page in the program's erase mode (mode 0, colour
// 0xFFFFFFFF), and is only called for a page whose list does not hold
// everything on it. The new address is the kit's, read from its record.
template <std::size_t Capacity, class EraseSegment>
void flip(platform::Machine& machine, FrameState<Capacity>& frame, EraseSegment&& erase) {
    frame.page_flag = frame.page_flag == 0 ? 1 : 0;
    machine.set_active_page(1 - frame.page_flag);
    machine.set_visual_page(frame.page_flag, true);
    if (const platform::VbeInfo* info = machine.detect(0)) frame.draw_page_address = info->active_page_address;
    EraseList<Capacity>& list = frame.current_list();
    if (list.holds_page) {
        machine.clear(background);
        list.next_slot = 1;
        return;
    }
    const platform::PageView page = draw_page(machine, frame);
    for (int32_t slot = list.next_slot - 1; slot >= 1; --slot) {
        // Each segment redrawn is one erase stroke for the x-ray.
        platform::Stroke stroke(&machine, platform::StrokeKind::erase, list.x1[slot], list.y1[slot], list.x2[slot],
                                list.y2[slot], erase_colour, 0);
        erase(page, list.x1[slot], list.y1[slot], list.x2[slot], list.y2[slot]);
    }
    list.next_slot = 1;
}

}  // namespace display
