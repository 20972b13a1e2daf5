// Save states: everything a run needs to go on exactly where it was, taken
// between two steps of the program: the machine (machine_image.h), the
// program's state as bytes (Program::state_bytes, which holds dorvex's maps
// as emulated addresses; the maps themselves are machine memory), what the
// last step returned, and the host settings that time depends on.
//
// A state file is
//   "vesa_suite state\n"                     what it is, for people and file(1)
//   u32 format                               state_format; a newer one is refused
//   text program, text suite version         (u32 length, bytes)
//   u32 seed, u32 refresh, u8 vbe present, u16 vbe version (BCD), u64 frame
//   u64 image bytes, u32 packed bytes, the image packed with zlib
//   u64 checksum                             hash_bytes of everything before it
// with every number little-endian. The image is the one the rewind timeline
// keeps in memory (capture_state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace platform {

inline constexpr uint32_t state_format = 1;
// A state file is read only up to this size: a packed image is well under
// 2 MB, a raw one under 3 MB.
inline constexpr std::size_t max_state_file_bytes = 64u << 20;

// The state between two steps, unpacked: the machine, what the last step
// returned, the program's bytes. Written into room (emptied first), whose
// memory an image before it leaves, so that a copy taken again and again
// need not grow nor touch fresh memory.
std::string capture_state(const Machine& machine, Program& program, const Step& last_step, std::string room = {});
// Puts machine and program back as image has them; "" or what is wrong.
std::string restore_state(std::string_view image, Machine& machine, Program& program, Step& last_step);

// zlib at level (1 fast .. 9 small), and back; false for bytes that do not
// unpack to exactly raw_size bytes.
std::string pack_bytes(std::string_view bytes, int level);
bool unpack_bytes(std::string_view packed, std::size_t raw_size, std::string& out);

struct StateFile {
    std::string program;
    std::string suite_version;
    uint32_t seed = 0;
    int refresh_hz = 60;
    bool vbe_present = true;
    uint16_t vbe_version = 0x0300;
    uint64_t frame = 0;     // the machine's shown frames when it was taken
    std::string image;      // capture_state's bytes
    uint64_t checksum = 0;  // of the file, set by write and read
};

// Writes the file atomically (OutputFile); "" or the line that says why not.
std::string write_state_file(const std::string& path, StateFile& state);

struct LoadedState {
    StateFile state;
    std::string error;  // "FILE: why it is refused", "" when it can be used
};
// Puts the state into machine and program; "" or what is wrong with it
// (an image that does not hold together, another build's program state).
std::string load_state(const StateFile& state, Machine& machine, Program& program, Step& last_step);

// Reads and checks a state file for program: not a state, a newer format, a
// damaged file (checksum, packing), another program's or another version's
// state are each refused with one line.
LoadedState read_state_file(const std::string& path, const char* program);

}  // namespace platform
