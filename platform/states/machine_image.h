// The machine as bytes: every part of it a program sees (the mode and both
// pages, the DAC and the other VGA ports, the keyboard port and the DOS key
// buffer, the mouse counters, the text screen, the allocated memory at its
// emulated addresses, the shown-frame count). What the host gave it (the
// host, the data folders, the x-ray's log) is not part of it.
//
// Written in a fixed order of little-endian numbers, so the bytes are the
// same on every host; read back with every count and size checked, so a
// crafted image cannot make the machine read or write outside itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace platform {

// Appends little-endian numbers and byte runs to a string.
class ByteWriter {
  public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(const void* data, std::size_t count) { out_.append(static_cast<const char*>(data), count); }
    // A length (u32), then the bytes.
    void text(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }

  private:
    void number(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
    }
    std::string& out_;
};

// Reads what ByteWriter wrote; once a read runs past the end every later
// read gives 0 and ok() is false.
class ByteReader {
  public:
    explicit ByteReader(std::string_view in) : in_(in) {}
    uint8_t u8() { return static_cast<uint8_t>(number(1)); }
    uint16_t u16() { return static_cast<uint16_t>(number(2)); }
    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    uint64_t u64() { return number(8); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // count bytes in place, or nullptr when fewer are left.
    const uint8_t* bytes(std::size_t count);
    std::string text(std::size_t longest);
    bool ok() const { return ok_; }
    bool at_end() const { return at_ == in_.size(); }
    std::size_t left() const { return in_.size() - at_; }

  private:
    uint64_t number(int width);
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

class MachineImage {
  public:
    static void write(const Machine& machine, ByteWriter& out);
    // Puts the machine back as the image has it; "" or what is wrong with
    // the image (the machine is then in no state to run).
    static std::string read(Machine& machine, ByteReader& in);
};

}  // namespace platform
