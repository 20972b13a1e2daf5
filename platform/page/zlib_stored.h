// The browser build's stand-in for the three zlib calls the save states
// make (the browser build has no zlib). Packing at the fastest level (the
// rewind timeline's snapshots, taken while the program runs) writes a zlib
// stream of stored blocks: no compression, which costs a copy and a
// checksum. Any other level (a state file, saved once at a key) deflates
// with stb_image_write's compressor, which takes some tens of milliseconds
// for a state and makes it a quarter to a tenth of its size. Any zlib
// reads both, so a state saved in the page loads natively. Unpacking reads
// any zlib stream, a native build's states too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stored_zlib {

// The most bytes packing size bytes can make.
std::size_t bound(std::size_t size);
// Writes source as a zlib stream of stored blocks into out (bound(size)
// bytes at least); returns the bytes written.
std::size_t pack(const uint8_t* source, std::size_t size, uint8_t* out);
// Writes source as a deflated zlib stream into out when it fits in room
// bytes; returns the bytes written, or 0 when it does not fit.
std::size_t deflate(const uint8_t* source, std::size_t size, uint8_t* out, std::size_t room);
// Unpacks a whole zlib stream into out; the bytes it held, or -1 when it
// is no zlib stream or does not fit.
long unpack(const uint8_t* source, std::size_t size, uint8_t* out, std::size_t room);

}  // namespace stored_zlib
