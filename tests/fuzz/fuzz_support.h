// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into the values the code under test takes, biased toward the edges where
// faults live (page borders, the 16-bit limits, the 32-bit limits), and a
// check that reports what broke before aborting, so libFuzzer keeps the
// input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The harnesses' own checks need no coverage hooks: they scan whole pages
// and tables after every input, and hooked compares would cost more than
// the code under test.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

namespace fuzz {

[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
    std::abort();
}

#define FUZZ_CHECK(condition, what)                                        \
    do {                                                                   \
        if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, (what));        \
    } while (0)

// Consumes the input from the front; an exhausted input reads as zeros.
class Bytes {
  public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return at_ < size_ ? size_ - at_ : 0; }

    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }

    // A coordinate: mostly near the page, often at an edge or a limit,
    // sometimes anything at all.
    int32_t coordinate(int32_t page_extent) {
        const uint8_t kind = u8();
        switch (kind & 7) {
            case 0:
            case 1:
            case 2: return static_cast<int32_t>(u16() % static_cast<uint32_t>(page_extent + 64)) - 32;
            case 3: return edge(page_extent, u8());
            case 4: return static_cast<int16_t>(u16());  // the whole 16-bit range
            case 5: return static_cast<int32_t>(u32());  // the whole 32-bit range
            case 6:  // near an edge or a limit; wraps past the 32-bit ends on purpose
                return static_cast<int32_t>(static_cast<uint32_t>(edge(page_extent, u8())) +
                                            static_cast<uint32_t>(static_cast<int8_t>(u8())));
            default: return static_cast<int32_t>(u16() % 4096u) - 2048;
        }
    }

    // A mode: usually one the rasterizer knows, sometimes any 16-bit value.
    int16_t mode(int16_t highest) {
        const uint8_t b = u8();
        if (b < 224) return static_cast<int16_t>(b % (highest + 1));
        return static_cast<int16_t>(u16());
    }

  private:
    static int32_t edge(int32_t page_extent, uint8_t which) {
        static const int32_t limits[] = {0,      -1,     1,      32767,  -32768, 32768, -32769,
                                         65535,  65536,  -65536, 2147483647, -2147483647 - 1,
                                         1 << 20, -(1 << 20), 1 << 28, -(1 << 28)};
        constexpr int count = sizeof limits / sizeof limits[0];
        if (which % 2 == 0) return limits[(which / 2) % count];
        // Around the page's far edge and the rasterizers' right bounds.
        return page_extent - 8 + (which / 2) % 16;
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// True when every byte of [data, data + size) equals value. One memcmp of
// the range against itself shifted by a byte: the checks run over whole
// pages after every input, and a byte loop here would be instrumented.
FUZZ_UNTRACED inline bool all_bytes(const uint8_t* data, std::size_t size, uint8_t value) {
    if (size == 0) return true;
    return data[0] == value && std::memcmp(data, data + 1, size - 1) == 0;
}

// The first byte that differs from value, or size.
FUZZ_UNTRACED inline std::size_t first_other_byte(const uint8_t* data, std::size_t size, uint8_t value) {
    if (all_bytes(data, size, value)) return size;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != value) return i;
    return size;
}

// After the flip that shows page 0 and the one that makes it the draw page
// again, every line drawn on it must be gone and its erase list empty. The
// list is told it missed something, so the flip redraws its lines in the
// background colour instead of clearing the page: that redraw leaving the
// page all background is what makes the clear the same.
// flip() flips once; width is the page's row length in bytes.
template <class Flip, class FrameState>
void check_two_flips_erase_page_0(const uint8_t* page_0, std::size_t page_pixels, std::size_t width,
                                  FrameState& frame, Flip&& flip) {
    frame.list_a.drawn_past();
    flip();
    flip();
    const std::size_t stale = first_other_byte(page_0, page_pixels, 0xFF);
    FUZZ_CHECK(stale == page_pixels, "stale pixel after the erase at row " + std::to_string(stale / width) +
                                         ", column " + std::to_string(stale % width));
    FUZZ_CHECK(frame.list_a.next_slot == 1, "the flip left erase list A filled");
}

}  // namespace fuzz
