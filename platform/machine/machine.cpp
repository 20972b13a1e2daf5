// The stand-in PC: video memory and the display kit's operations, the DAC
// and the other VGA ports, the keyboard controller and the DOS key buffer,
// the mouse driver's counters, and the standard-library services.
#include "platform/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/machine/font.h"
#include "platform/machine/saturating.h"
#include "platform/machine/strokes.h"

namespace platform {

namespace {

// Enough video memory for two pages of the largest mode (1024 x 768).
constexpr std::size_t vram_bytes = 2 * 786432;

uint32_t round_up_64k(uint32_t bytes) { return (bytes + 0xFFFFu) & ~0xFFFFu; }

// Maps the whole pages of a block that is about to be written whole, in one
// call: a fault at the first store to each 4 KB page costs about a third
// more, and video memory, the maps and the end screen are megabytes of them.
// Only for fresh memory: a block whose first page is mapped already (memory
// the C library hands out again, a second mode) is left as it is, as the
// call would walk its pages for nothing. Only a hint: nothing is written,
// and where the kernel cannot the pages are mapped as they are written.
void map_pages_now(uint8_t* bytes, std::size_t size) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(MADV_POPULATE_WRITE)
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(page - 1);
    if (end <= first) return;
    unsigned char mapped = 0;
    if (mincore(reinterpret_cast<void*>(first), page, &mapped) != 0 || (mapped & 1) != 0) return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)bytes, (void)size;
#endif
}

int16_t saturate16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

}  // namespace

Machine::Machine() : Machine(nullptr) {}

Machine::Machine(Host* host)
    : host_(host ? host : &unhosted_), vram_(vram_bytes) {
    end_screen_.page.reserve(vram_bytes / 2);
    std::memset(text_screen_, ' ', sizeof text_screen_);
    load_default_palette();
}

Machine::~Machine() = default;

void Machine::set_host(Host* host) { host_ = host ? host : &unhosted_; }

void NullHost::deliver_key(Machine& machine) { machine.request_end(0); }

void Machine::set_vbe_version(uint16_t bcd, bool present) {
    info_.vbe_version = bcd;
    vbe_present_ = present;
}

// ---- display kit -----------------------------------------------------------

const VbeInfo* Machine::detect(int accelerator_driver) {
    (void)accelerator_driver;  // no VBE/AF drivers on this machine
    return vbe_present_ ? &info_ : nullptr;
}

bool Machine::set_mode(uint16_t mode, int want_8bit_dac, int virtual_linear, int buffers) {
    (void)virtual_linear;
    (void)buffers;
    switch (mode & 0x1FF) {
        case 0x103: width_ = 800; height_ = 600; break;
        case 0x105: width_ = 1024; height_ = 768; break;
        default: return false;
    }
    pitch_ = static_cast<uint32_t>(width_);
    page_size_ = round_up_64k(pitch_ * static_cast<uint32_t>(height_));
    text_mode_ = false;
    dac_bits_ = want_8bit_dac ? 8 : 6;
    dac_index_ = dac_component_ = 0;
    load_default_palette();
    active_page_ = visible_page_ = 0;
    info_.bytes_per_scan_line = pitch_;
    info_.active_page_address = lfb_address;
    map_pages_now(page_bytes(0), 2 * std::size_t{page_size_});  // both pages are cleared before long
    std::memset(page_bytes(0), 0, page_size_);
    return true;
}

void Machine::set_active_page(int page) {
    if (text_mode_ || page < 0 || page > 1) return;
    active_page_ = page;
    info_.active_page_address = lfb_address + static_cast<uint32_t>(page) * page_size_;
}

void Machine::set_visual_page(int page, bool wait_for_retrace) {
    if (end_requested_) return;  // the run has ended: nothing more is shown
    if (!text_mode_ && page >= 0 && page <= 1) visible_page_ = page;
    ++shown_frames_;
    host_->frame_shown(*this, shown_frames_, wait_for_retrace);
}

PageView Machine::page_view(uint32_t address) {
    PageView view;
    if (text_mode_ || page_size_ == 0) return view;
    // (address - lfb_address) / page_size_, without a division: put_pixel
    // asks for a view for every pixel.
    const uint32_t from_start = address - lfb_address;
    if (from_start >= 2 * page_size_) return view;
    const uint32_t page = from_start >= page_size_ ? 1 : 0;
    view.base = page_bytes(static_cast<int>(page));
    view.size = pitch_ * static_cast<uint32_t>(height_);
    return view;
}

// Each kit call is one stroke while an observer looks; the test is made once
// a call, outside the loops that store.
void Machine::clear(uint32_t colour) {
    if (draw_observer_ == nullptr) return fill_active_page(colour);
    Stroke stroke(this, StrokeKind::clear, 0, 0, width_ - 1, height_ - 1, colour);
    fill_active_page(colour);
}

void Machine::put_pixel(int x, int y, uint32_t colour) {
    if (draw_observer_ == nullptr) return store_pixel(x, y, colour);
    Stroke stroke(this, StrokeKind::pixel, x, y, x, y, colour);
    store_pixel(x, y, colour);
}

void Machine::line(int x1, int y1, int x2, int y2, uint32_t colour) {
    if (draw_observer_ == nullptr) return draw_line(x1, y1, x2, y2, colour);
    Stroke stroke(this, StrokeKind::overlay, x1, y1, x2, y2, colour);
    draw_line(x1, y1, x2, y2, colour);
}

void Machine::text(int x, int y, const char* string, uint32_t colour) {
    if (draw_observer_ == nullptr) return draw_text(x, y, string, colour);
    Stroke stroke(this, StrokeKind::text, x, y, x, y, colour, 0, string);
    draw_text(x, y, string, colour);
}

void Machine::fill_active_page(uint32_t colour) {
    if (text_mode_) return;
    const uint32_t size = pitch_ * static_cast<uint32_t>(height_);
    std::memset(page_bytes(active_page_), static_cast<uint8_t>(colour), size);
}

void Machine::store_pixel(int x, int y, uint32_t colour) {
    if (text_mode_) return;
    PageView view = page_view(info_.active_page_address);
    int64_t offset = static_cast<int64_t>(y) * pitch_ + x;
    if (offset < 0 || offset >= static_cast<int64_t>(pitch_) * height_) return;
    view.store8(static_cast<uint32_t>(offset), static_cast<uint8_t>(colour));
}

// One pixel per step of the longer axis; on the shorter axis the exact
// offset rounded to nearest, halves away from the start.
void Machine::draw_line(int x1, int y1, int x2, int y2, uint32_t colour) {
    int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int64_t n = std::max(adx, ady);
    if (n == 0) {
        store_pixel(x1, y1, colour);
        return;
    }
    if (text_mode_) return;
    if (dy == 0) return fill_row_run(x1, y1, x2, colour);
    bool x_major = adx >= ady;
    int64_t d = x_major ? ady : adx;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // put_pixel for every pixel, with the page view taken once. The shorter
    // axis's floor((2 * i * d + n) / (2 * n)) is kept as a remainder while i
    // grows, and the pixel's offset y * pitch + x moves with it: no division
    // and no product a pixel, and none that could overflow.
    PageView view = page_view(info_.active_page_address);
    const int64_t pitch = pitch_, limit = static_cast<int64_t>(pitch_) * height_;
    const int64_t major_step = x_major ? sx : sy * pitch, minor_step = x_major ? sy * pitch : sx;
    const uint8_t value = static_cast<uint8_t>(colour);
    int64_t offset = static_cast<int64_t>(y1) * pitch + x1, remainder = n;
    for (int64_t i = 0; i <= n; ++i) {
        if (offset >= 0 && offset < limit) view.store8(static_cast<uint32_t>(offset), value);
        offset += major_step;
        remainder += 2 * d;  // 2d <= 2n: the shorter axis moves at most one step
        if (remainder >= 2 * n) {
            remainder -= 2 * n;
            offset += minor_step;
        }
    }
}

// A line along a row: the pixels from x1 to x2 are consecutive offsets, so
// the part of them inside the page is one fill, whichever way the line runs.
// A row run past the row's end goes on into the next row, as linear memory
// takes it.
void Machine::fill_row_run(int x1, int y, int x2, uint32_t colour) {
    PageView view = page_view(info_.active_page_address);
    const int64_t row_start = static_cast<int64_t>(y) * pitch_;
    const int64_t first = std::max<int64_t>(row_start + std::min(x1, x2), 0);
    const int64_t last = std::min<int64_t>(row_start + std::max(x1, x2), int64_t{view.size} - 1);
    if (first > last) return;
    std::memset(view.base + first, static_cast<uint8_t>(colour), static_cast<std::size_t>(last - first + 1));
}

void Machine::draw_text(int x, int y, const char* string, uint32_t colour) {
    if (text_mode_ || string == nullptr) return;
    // put_pixel for every set glyph pixel, with the page view taken once.
    PageView view = page_view(info_.active_page_address);
    const int64_t pitch = pitch_, limit = static_cast<int64_t>(pitch_) * height_;
    const uint8_t value = static_cast<uint8_t>(colour);
    for (int i = 0; string[i] != '\0'; ++i) {
        const uint8_t* glyph = font_glyph(static_cast<uint8_t>(string[i]));
        for (int row = 0; row < glyph_height; ++row) {
            if (glyph[row] == 0) continue;
            const int64_t row_start = (static_cast<int64_t>(y) + row) * pitch + x + 8 * static_cast<int64_t>(i);
            for (int col = 0; col < glyph_width; ++col) {
                const int64_t offset = row_start + col;
                if ((glyph[row] & (0x80 >> col)) && offset >= 0 && offset < limit)
                    view.store8(static_cast<uint32_t>(offset), value);
            }
        }
    }
}

void Machine::load_palette(int first, int count, const uint8_t* table, int block) {
    (void)block;  // every block size loads at once here: there is no retrace to wait for
    if (table == nullptr) return;
    int shift = dac_bits_ == 8 ? 0 : 2;
    for (int i = 0; i < count; ++i) {
        int entry = first + i;
        if (entry < 0 || entry > 255) continue;
        const uint8_t* bgr = table + 4 * entry;
        dac_[3 * entry + 0] = static_cast<uint8_t>(bgr[2] >> shift);
        dac_[3 * entry + 1] = static_cast<uint8_t>(bgr[1] >> shift);
        dac_[3 * entry + 2] = static_cast<uint8_t>(bgr[0] >> shift);
    }
}

void Machine::end_direct_access() {}

void Machine::restore_text_mode() {
    text_mode_ = true;
    dac_bits_ = 6;
    std::memset(text_screen_, ' ', sizeof text_screen_);
    cursor_x_ = cursor_y_ = 0;
}

// A palette of the kit's own: a 6 x 6 x 6 colour cube, then a grey ramp.
void Machine::load_default_palette() {
    int max = dac_bits_ == 8 ? 255 : 63;
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (i < 216) {
            r = (i / 36) * max / 5;
            g = (i / 6 % 6) * max / 5;
            b = (i % 6) * max / 5;
        } else {
            r = g = b = (i - 216) * max / 39;
        }
        dac_[3 * i + 0] = static_cast<uint8_t>(r);
        dac_[3 * i + 1] = static_cast<uint8_t>(g);
        dac_[3 * i + 2] = static_cast<uint8_t>(b);
    }
}

void Machine::expand_dac(const uint8_t* dac, int bits, uint8_t out[256][3]) {
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            uint8_t v = dac[3 * i + c];
            out[i][c] = bits == 8 ? v : static_cast<uint8_t>((v << 2) | (v >> 4));
        }
}

// ---- the end of the run ------------------------------------------------------

void Machine::request_end(int status) {
    end_status_ = status;
    if (end_requested_) return;
    EndScreen& end = end_screen_;
    ScreenView live = shown_screen();
    if (!live.text_mode) {
        const std::size_t bytes = static_cast<std::size_t>(live.pitch) * live.height;
        if (bytes <= end.page.capacity()) map_pages_now(end.page.data(), bytes);
        end.page.assign(live.page, live.page + bytes);
    }
    std::memcpy(end.dac, dac_, sizeof end.dac);
    std::memcpy(end.text, text_screen_, sizeof end.text);
    end.view = live;
    end.view.page = end.page.data();
    end.view.dac = end.dac;
    end.view.text = end.text;
    end_requested_ = true;
}

Machine::ScreenView Machine::shown_screen() const {
    if (end_requested_) return end_screen_.view;
    ScreenView view;
    view.text_mode = text_mode_;
    view.width = width_;
    view.height = height_;
    view.pitch = pitch_;
    view.page = text_mode_ ? nullptr : page_bytes(visible_page_);
    view.dac = dac_;
    view.dac_bits = dac_bits_;
    view.text = text_screen_;
    return view;
}

// ---- ports -----------------------------------------------------------------

uint8_t Machine::inp(uint16_t port) {
    switch (port) {
        case port::keyboard_data: return key_port_;
        case port::misc_output_read: return misc_output_;
        case port::input_status: return host_->in_retrace(*this) ? 0x08 : 0x00;
        default: return 0xFF;
    }
}

void Machine::outp(uint16_t port, uint8_t value) {
    switch (port) {
        case port::dac_write_index:
            dac_index_ = value;
            dac_component_ = 0;
            break;
        case port::dac_data: {
            uint8_t stored = dac_bits_ == 8 ? value : static_cast<uint8_t>(value & 0x3F);
            dac_[3 * dac_index_ + dac_component_] = stored;
            if (++dac_component_ == 3) {
                dac_component_ = 0;
                dac_index_ = (dac_index_ + 1) & 0xFF;
            }
            break;
        }
        case port::misc_output_write: misc_output_ = value; break;
        default: break;
    }
}

// ---- DOS -------------------------------------------------------------------

int Machine::dos_flush_and_read() {
    key_buffer_.clear();
    pending_scan_ = -1;
    return -1;  // the buffer was just emptied, so nothing is there to read
}

bool Machine::key_waiting() const { return pending_scan_ >= 0 || !key_buffer_.empty(); }

int Machine::read_key() {
    if (pending_scan_ >= 0) {
        int scan = pending_scan_;
        pending_scan_ = -1;
        return scan;
    }
    if (key_buffer_.empty()) return 0;
    uint16_t code = key_buffer_.pop();
    uint8_t ascii = static_cast<uint8_t>(code & 0xFF);
    if (ascii == 0) {
        pending_scan_ = code >> 8;
        return 0;
    }
    return ascii;
}

void Machine::key_down(uint8_t scan_code, uint16_t dos_code) {
    key_port_ = scan_code;
    if (dos_code != 0 && !key_buffer_.full()) key_buffer_.push(dos_code);
}

void Machine::key_up(uint8_t scan_code) { key_port_ = static_cast<uint8_t>(scan_code | 0x80); }

// ---- mouse -----------------------------------------------------------------

void Machine::mouse_motion(int16_t& dx, int16_t& dy) {
    dx = saturate16(mickeys_x_);
    dy = saturate16(mickeys_y_);
    mickeys_x_ = mickeys_y_ = 0;
}

void Machine::mouse_move(int dx, int dy) {
    // Summed exactly (32 bits, saturating) and cut to 16 bits only when
    // read, so a burst of events reads as one event of the same total.
    mickeys_x_ = saturating_add(mickeys_x_, dx);
    mickeys_y_ = saturating_add(mickeys_y_, dy);
}

void Machine::mouse_button(int bit, bool down) {
    if (bit < 0 || bit > 15) return;
    uint16_t mask = static_cast<uint16_t>(1u << bit);
    buttons_ = down ? static_cast<uint16_t>(buttons_ | mask) : static_cast<uint16_t>(buttons_ & ~mask);
}

// ---- standard library ------------------------------------------------------

uint32_t Machine::clock_ticks() { return host_->clock_ticks(*this); }

uint32_t Machine::time_of_day() { return host_->time_of_day(*this); }

void Machine::text_scroll_if_full() {
    if (cursor_y_ < text_rows) return;
    std::memmove(text_screen_, text_screen_ + text_columns, text_columns * (text_rows - 1));
    std::memset(text_screen_ + text_columns * (text_rows - 1), ' ', text_columns);
    cursor_y_ = text_rows - 1;
}

void Machine::text_put_char(char c) {
    if (c == '\n') {
        cursor_x_ = 0;
        ++cursor_y_;
    } else if (c == '\r') {
        cursor_x_ = 0;
    } else {
        if (cursor_x_ >= text_columns) {
            cursor_x_ = 0;
            ++cursor_y_;
        }
        text_scroll_if_full();
        text_screen_[cursor_y_ * text_columns + cursor_x_++] = c;
    }
    text_scroll_if_full();
}

void Machine::console_write(std::string_view text) {
    if (end_requested_) return;  // the run has ended: the console is as it was
    for (char c : text) text_put_char(c);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    host_->console_output(text);
}

uint32_t Machine::allocate(std::size_t bytes) {
    ++allocation_count_;
    if (allocation_count_ == fail_allocation_number_) return 0;
    if (next_address_ >= lfb_address || bytes > lfb_address - next_address_) return 0;
    const MemoryBlock block{next_address_, static_cast<uint32_t>(bytes)};
    std::unique_ptr<uint8_t[]> storage(new uint8_t[bytes]);
    map_pages_now(storage.get(), bytes);
    std::memset(storage.get(), 0, bytes);
    allocations_.push_back({block, std::move(storage)});
    // The next 16-byte boundary past the block (past its address, for an
    // empty one, so that no two blocks share one); in 64 bits, and never
    // beyond video memory.
    const uint64_t end = uint64_t{block.address} + std::max<uint64_t>(bytes, 1);
    next_address_ = static_cast<uint32_t>(std::min<uint64_t>((end + 15u) & ~uint64_t{15}, lfb_address));
    return block.address;
}

const uint8_t* Machine::memory(uint32_t address, std::size_t bytes) const {
    for (const Allocation& a : allocations_) {
        if (address < a.block.address) continue;
        const uint64_t offset = address - a.block.address;
        if (offset + bytes <= a.block.bytes) return a.bytes.get() + offset;
    }
    return nullptr;
}

uint8_t* Machine::memory(uint32_t address, std::size_t bytes) {
    return const_cast<uint8_t*>(std::as_const(*this).memory(address, bytes));
}

std::vector<Machine::MemoryBlock> Machine::memory_blocks() const {
    std::vector<MemoryBlock> blocks;
    for (const Allocation& a : allocations_) blocks.push_back(a.block);
    return blocks;
}

namespace {

// Something has this name: lstat finds it, or fails for another reason
// than its absence (a folder on the way that cannot be searched).
bool name_taken(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (!ec) return status.type() != std::filesystem::file_type::not_found;
    return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
}

}  // namespace

std::string Machine::data_path(std::string_view name) const {
    namespace fs = std::filesystem;
    fs::path here{std::string(name)};
    if (name_taken(here)) return here.string();
    for (const std::string& folder : data_folders_) {
        if (folder.empty()) continue;
        fs::path there = fs::path(folder) / std::string(name);
        if (name_taken(there)) return there.string();
    }
    return here.string();
}

bool Machine::data_found(std::string_view name) const { return name_taken(data_path(name)); }

std::string Machine::data_not_found(std::string_view name) const {
    std::string text = std::string(name) + ": not found in the current folder";
    const char* joint = ", nor in ";
    for (const std::string& folder : data_folders_) {
        if (folder.empty()) continue;
        text += joint + folder;
        joint = ", ";
    }
    return text;
}

}  // namespace platform
