// The stand-in PC the four programs run on.
//
// A program sees the machine only through this class: the display kit
// (detect, set mode, pages, clear, put pixel, line, text, load palette),
// the VGA ports, the keyboard controller port and the DOS key buffer, the
// mouse driver, and the few standard-library services that touch the world
// (clock, time of day, console, memory, data files). Everything that differs
// between the window and the headless runner sits behind Host (platform/host.h).
//
// Video memory is one linear block that the programs see at the emulated
// address lfb_address; page p starts at lfb_address + p * page_size.
// Allocated memory is seen at emulated addresses too, from heap_address up.
// Programs keep only addresses, and take host views of them (a PageView,
// memory()) afresh in each step, so a copied state runs on another machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/host.h"
#include "platform/machine/key_help.h"

namespace platform {

class Machine;
class DrawObserver;
struct TechniqueState;

// Where the linear frame buffer appears to the programs. Fixed, so that an
// address a program prints is the same on every run and on every host.
inline constexpr uint32_t lfb_address = 0xE0000000u;
// Where allocated memory starts: blocks follow each other in the order they
// were granted, each at a 16-byte boundary, so the same requests give the
// same addresses on every machine.
inline constexpr uint32_t heap_address = 0x00400000u;

// The display kit's information record, owned by the machine.
struct VbeInfo {
    uint16_t vbe_version = 0x0300;      // BCD: 0x0200 is 2.0
    uint32_t bytes_per_scan_line = 0;   // of the current mode
    uint32_t active_page_address = 0;   // emulated address of pixel (0, 0) of the active page
};

// One page of video memory as a rasterizer sees it: byte offsets from pixel
// (0, 0). A store that would leave [0, size) drops the bytes outside and
// writes the bytes inside as linear memory would take them; the test is one
// unsigned compare on the common path. Negative offsets wrap to huge ones
// and take the slow path.
struct PageView {
    uint8_t* base = nullptr;
    uint32_t size = 0;  // width * height of the mode

    // The sums are 64-bit so that an empty view (size 0: text mode, or an
    // address outside video memory) takes the slow path and stores nothing.
    void store32(uint32_t offset, uint32_t value) {
        if (uint64_t{offset} + 4u <= size) std::memcpy(base + offset, &value, 4);
        else store_partial(offset, value, 4);
    }
    // As store32, the rare partial store out of line: for a loop that needs
    // every register it has (quillo's horizon walk), where the inlined one
    // pushed the loop's own values onto the stack.
    void store32_out_of_line_edge(uint32_t offset, uint32_t value) {
        if (uint64_t{offset} + 4u <= size) std::memcpy(base + offset, &value, 4);
        else store_partial_out_of_line(offset, value, 4);
    }
    void store16(uint32_t offset, uint16_t value) {
        if (uint64_t{offset} + 2u <= size) std::memcpy(base + offset, &value, 2);
        else store_partial(offset, value, 2);
    }
    void store8(uint32_t offset, uint8_t value) {
        if (offset < size) base[offset] = value;
    }
    // Loads outside the page read as 0 (never the background 0xFF).
    uint8_t load8(uint32_t offset) const { return offset < size ? base[offset] : 0; }
    uint16_t load16(uint32_t offset) const {
        uint16_t v = 0;
        if (uint64_t{offset} + 2u <= size) std::memcpy(&v, base + offset, 2);
        return v;
    }

  private:
    [[gnu::noinline, gnu::cold]] void store_partial_out_of_line(uint32_t offset, uint32_t value, int width) {
        store_partial(offset, value, width);
    }
    void store_partial(uint32_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            uint32_t o = offset + static_cast<uint32_t>(i);  // wraps like an address
            if (o < size) base[o] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
};

// The result of a program's start or step: go on, wait for a key (the
// host delivers one and the program is stepped again), or end with a status.
struct Step {
    enum class Kind { running, wait_key, exit };
    Kind kind = Kind::running;
    int status = 0;
    static Step run() { return {}; }
    static Step wait_key() { return {Kind::wait_key, 0}; }
    static Step exit(int status) { return {Kind::exit, status}; }
};

// How --bench flies a program on when given no script: from frame 4 (after
// F1 has loaded the palette) it holds `key` and moves the mouse by dx, dy
// every frame; every `swing` frames (0: never) the key gives way to
// back_key and the motion turns round, and back again. No key: no flight.
struct BenchFlight {
    const char* key = "";
    const char* back_key = "";
    int dx = 0, dy = 0;
    uint64_t swing = 0;
};

// A program is its state plus start (set-up) and step (one pass of its main
// loop). It never blocks and never reads a host clock.
class Program {
  public:
    virtual ~Program() = default;
    virtual const char* name() const = 0;
    // For people, never for the machine: the program's keys, the one table
    // that --help and the window's help box list; and what to press to
    // see a picture from where the program stands (a toggle key pressed
    // once counts: "Press F1 twice ..." at the start, "Press F1 ..." after
    // one press), for the hints of the window and the page and --help.
    virtual KeyTable controls() const { return {}; }
    virtual const char* first_step() const { return ""; }
    // The data files the program reads (Machine::data_path names), which
    // no output of the run may replace.
    virtual std::vector<std::string_view> data_files() const { return {}; }
    // For --bench: how it keeps the picture moving.
    virtual BenchFlight bench_flight() const { return {}; }
    virtual Step start(Machine& machine) = 0;
    virtual Step step(Machine& machine) = 0;
    // The program's whole state as bytes (value_bytes of its one state
    // struct), which a save state or the rewind timeline copies out and
    // back between steps; empty for a program that keeps none of its own.
    virtual std::span<uint8_t> state_bytes() { return {}; }
};

// The bytes of a state that is one value: no pointer into a machine, so a
// copy of its bytes is the state.
template <class State>
std::span<uint8_t> value_bytes(State& state) {
    static_assert(std::is_trivially_copyable_v<State>, "a program's state must copy as bytes");
    return {reinterpret_cast<uint8_t*>(&state), sizeof state};
}

// Well-known ports.
namespace port {
inline constexpr uint16_t keyboard_data = 0x60;
inline constexpr uint16_t dac_write_index = 0x3C8;
inline constexpr uint16_t dac_data = 0x3C9;
inline constexpr uint16_t misc_output_read = 0x3CC;
inline constexpr uint16_t misc_output_write = 0x3C2;
inline constexpr uint16_t input_status = 0x3DA;
}  // namespace port

// A host that does nothing: time stands still, the retrace bit toggles on
// every read, a key wait ends the run. Each machine has its own, its host
// until it is given one; unit tests derive theirs from it.
class NullHost : public Host {
  public:
    void frame_shown(Machine&, uint64_t, bool) override {}
    uint32_t clock_ticks(const Machine&) override { return 0; }
    uint32_t time_of_day(const Machine&) override { return 0; }
    bool in_retrace(Machine&) override { return retrace_ = !retrace_; }
    void deliver_key(Machine& machine) override;

  private:
    bool retrace_ = false;
};

class Machine {
  public:
    Machine();
    explicit Machine(Host* host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- display kit -----------------------------------------------------
    // nullptr when the emulated BIOS has no VESA support (--vbe none).
    const VbeInfo* detect(int accelerator_driver);
    // mode: VESA mode number with flags (0x4000 linear, 0x2000 multi-buffer);
    // 0x103 (800 x 600) and 0x105 (1024 x 768) are known. Returns false for
    // any other mode and leaves the display as it was.
    bool set_mode(uint16_t mode, int want_8bit_dac, int virtual_linear, int buffers);
    void set_active_page(int page);
    // The page is shown; this is one shown frame. wait: the real kit
    // returns after the vertical retrace.
    void set_visual_page(int page, bool wait_for_retrace);
    void clear(uint32_t colour);                       // fills the active page
    void put_pixel(int x, int y, uint32_t colour);     // low byte, unclipped
    void line(int x1, int y1, int x2, int y2, uint32_t colour);  // both ends, unclipped
    void text(int x, int y, const char* string, uint32_t colour);  // 8 x 16, set pixels only
    // table: 4 bytes per entry (blue, green, red, reserved), 8-bit values,
    // indexed from palette entry 0; shifted right by 2 on a 6-bit DAC.
    void load_palette(int first, int count, const uint8_t* table, int block);
    void end_direct_access();
    void restore_text_mode();

    // The page that contains an emulated address (page starts only).
    PageView page_view(uint32_t address);

    // ---- ports -----------------------------------------------------------
    uint8_t inp(uint16_t port);
    void outp(uint16_t port, uint8_t value);

    // ---- DOS -------------------------------------------------------------
    // INT 21h AX=0C06h DL=FFh: flush the type-ahead buffer, then read a
    // character without waiting; -1 when none.
    int dos_flush_and_read();
    bool key_waiting() const;
    // Read without echo; an extended key gives 0, then its scan code.
    // Only call when key_waiting(); with nothing waiting it returns 0.
    int read_key();

    // ---- mouse driver ----------------------------------------------------
    // Function 0Bh: mickeys since the previous call, their exact sum
    // saturated to 16 bits, reset by the call.
    void mouse_motion(int16_t& dx, int16_t& dy);
    // Function 05h: bit 0 left, bit 1 right, bit 2 middle.
    uint16_t mouse_buttons() const { return buttons_; }

    // ---- standard library ------------------------------------------------
    uint32_t clock_ticks();   // 100 a second
    uint32_t time_of_day();   // seconds
    void console_write(std::string_view text);
    // Memory that lives until the machine goes, zero-filled, at an emulated
    // address; 0 when the allocation was made to fail (fail_allocation) or
    // does not fit below video memory.
    uint32_t allocate(std::size_t bytes);
    // The host bytes of [address, address + bytes) when they lie within one
    // allocation, nullptr otherwise.
    uint8_t* memory(uint32_t address, std::size_t bytes);
    const uint8_t* memory(uint32_t address, std::size_t bytes) const;
    // The allocations granted so far, in order.
    struct MemoryBlock {
        uint32_t address = 0;
        uint32_t bytes = 0;
    };
    std::vector<MemoryBlock> memory_blocks() const;
    // Where a data file is: the current folder first (a user's own file
    // wins), then each data folder in turn (set by the runner). A name that
    // is there in any form counts, even a link to nothing or a loop of
    // links, so that reading it says why it cannot be used rather than
    // passing it over. A file found nowhere is named as it is, in the
    // current folder.
    std::string data_path(std::string_view name) const;
    bool data_found(std::string_view name) const;
    // "NAME: not found in the current folder, nor in A, B": every place
    // data_path looked.
    std::string data_not_found(std::string_view name) const;

    // ---- front-end side: input -------------------------------------------
    // A key goes down: port 0x60 gets the make code, the DOS buffer gets
    // dos_code (ASCII in the low byte, scan code in the high byte; ASCII 0
    // marks an extended key). dos_code 0 puts nothing in the buffer.
    void key_down(uint8_t scan_code, uint16_t dos_code);
    void key_up(uint8_t scan_code);
    void mouse_move(int dx, int dy);
    void mouse_button(int bit, bool down);

    // ---- front-end side: settings and inspection -------------------------
    void set_vbe_version(uint16_t bcd, bool present);
    void set_data_folder(std::string folder) { data_folders_ = {std::move(folder)}; }
    void set_data_folders(std::vector<std::string> folders) { data_folders_ = std::move(folders); }
    void fail_allocation(int number) { fail_allocation_number_ = number; }  // 1-based, 0 none
    void set_host(Host* host);
    Host* host() const { return host_; }

    // ---- the x-ray ---------------------------------------------------------
    // The one observer drawing calls report to (platform/machine/strokes.h);
    // null (the usual case) when off.
    DrawObserver* draw_observer() const { return draw_observer_; }
    void set_draw_observer(DrawObserver* observer) { draw_observer_ = observer; }
    // How the x-ray reads what a program's technique keeps in memory; a
    // program sets it once at start and it is read only while logging.
    struct StateProbe {
        void (*read)(const void* context, TechniqueState& out) = nullptr;
        const void* context = nullptr;
    };
    void set_state_probe(StateProbe probe) { state_probe_ = probe; }
    const StateProbe& state_probe() const { return state_probe_; }

    bool text_mode() const { return text_mode_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pitch() const { return pitch_; }
    uint32_t page_size() const { return page_size_; }
    int visible_page() const { return visible_page_; }
    int active_page() const { return active_page_; }
    uint64_t shown_frames() const { return shown_frames_; }
    const uint8_t* page_bytes(int page) const { return vram_.data() + page * page_size_; }
    uint8_t* page_bytes(int page) { return vram_.data() + page * page_size_; }
    int dac_bits() const { return dac_bits_; }
    // DAC as stored: 6-bit or 8-bit values, red, green, blue per entry.
    const uint8_t* dac() const { return dac_; }
    // The DAC expanded to 8 bits per component.
    void dac_rgb8(uint8_t out[256][3]) const { expand_dac(dac_, dac_bits_, out); }
    // DAC values of this width (6 or 8 bits) expanded to 8 bits per component.
    static void expand_dac(const uint8_t* dac, int bits, uint8_t out[256][3]);
    uint8_t misc_output() const { return misc_output_; }

    // The 80 x 25 text screen after restore_text_mode (and before set_mode).
    static constexpr int text_columns = 80;
    static constexpr int text_rows = 25;
    const char* text_screen() const { return text_screen_; }

    // The host or an output ends the run (window closed, --frames reached, a
    // signal, a replay that differs).
    // The screen as it stands is the run's last picture and is kept as it
    // is: the program is not stepped again, and what it does until its
    // current step returns is neither shown, counted as a frame, nor
    // written to the console. A later call changes the status only.
    void request_end(int status);
    bool end_requested() const { return end_requested_; }
    int end_status() const { return end_status_; }

    // What the screen shows: the visible page through the DAC, or the text
    // screen; once the run has been ended, as it stood then.
    struct ScreenView {
        bool text_mode = true;
        int width = 0, height = 0;
        uint32_t pitch = 0;
        const uint8_t* page = nullptr;  // the visible page's pixels
        const uint8_t* dac = nullptr;   // as stored, red, green, blue per entry
        int dac_bits = 6;
        const char* text = nullptr;     // text_columns x text_rows characters
    };
    ScreenView shown_screen() const;

  private:
    // Writes and reads every part of the machine a program sees
    // (platform/states/machine_image.cpp), for save states and rewind.
    friend class MachineImage;

    // The kit's drawing, without the x-ray's strokes.
    void fill_active_page(uint32_t colour);
    void store_pixel(int x, int y, uint32_t colour);
    void draw_line(int x1, int y1, int x2, int y2, uint32_t colour);
    void fill_row_run(int x1, int y, int x2, uint32_t colour);
    void draw_text(int x, int y, const char* string, uint32_t colour);
    void load_default_palette();
    void text_put_char(char c);
    void text_scroll_if_full();

    NullHost unhosted_;  // the host until one is set; its own retrace toggle
    Host* host_;
    DrawObserver* draw_observer_ = nullptr;
    StateProbe state_probe_;
    VbeInfo info_{};
    bool vbe_present_ = true;
    // Video memory comes zeroed from the C library without being written:
    // a block this large is fresh pages, so only the pages the mode in use
    // touches are ever mapped (an 800 x 600 mode leaves a third unused).
    template <class T>
    struct ZeroedAllocator {
        using value_type = T;
        ZeroedAllocator() = default;
        template <class U>
        ZeroedAllocator(const ZeroedAllocator<U>&) {}
        T* allocate(std::size_t n) {
            if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, std::size_t) { std::free(p); }
        // A value-initialized byte is the zero calloc left there.
        template <class U>
        void construct(U*) noexcept {}
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
        bool operator==(const ZeroedAllocator&) const = default;
    };
    std::vector<uint8_t, ZeroedAllocator<uint8_t>> vram_;
    int width_ = 0, height_ = 0;
    uint32_t pitch_ = 0, page_size_ = 0;
    int active_page_ = 0, visible_page_ = 0;
    uint64_t shown_frames_ = 0;
    bool text_mode_ = true;

    uint8_t dac_[256 * 3] = {};
    int dac_bits_ = 6;
    int dac_index_ = 0, dac_component_ = 0;
    uint8_t misc_output_ = 0x63;

    uint8_t key_port_ = 0;
    // The DOS type-ahead buffer: a fixed ring of 15 keys, as the BIOS keeps
    // it (further keys are dropped), so typing never allocates.
    struct KeyRing {
        static constexpr std::size_t capacity = 15;
        uint16_t codes[capacity] = {};
        std::size_t head = 0, count = 0;
        bool empty() const { return count == 0; }
        bool full() const { return count == capacity; }
        void clear() { head = count = 0; }
        void push(uint16_t code) { codes[(head + count++) % capacity] = code; }
        uint16_t pop() {
            uint16_t code = codes[head];
            head = (head + 1) % capacity;
            --count;
            return code;
        }
    };
    KeyRing key_buffer_;
    int pending_scan_ = -1;

    int32_t mickeys_x_ = 0, mickeys_y_ = 0;
    uint16_t buttons_ = 0;

    char text_screen_[text_columns * text_rows];
    int cursor_x_ = 0, cursor_y_ = 0;

    std::vector<std::string> data_folders_;  // searched after the current folder
    struct Allocation {
        MemoryBlock block;
        std::unique_ptr<uint8_t[]> bytes;
    };
    std::vector<Allocation> allocations_;
    uint32_t next_address_ = heap_address;
    int allocation_count_ = 0, fail_allocation_number_ = 0;

    bool end_requested_ = false;
    int end_status_ = 0;
    // The screen when the run was ended (end_requested_): a copy of what
    // shown_screen() saw, its page reserved at construction so that ending
    // a run allocates nothing.
    struct EndScreen {
        ScreenView view;
        std::vector<uint8_t> page;
        uint8_t dac[256 * 3] = {};
        char text[text_columns * text_rows] = {};
    };
    EndScreen end_screen_;
};

}  // namespace platform
