// The browser build's stand-in for the three zlib calls the save states
// make (the browser build has no zlib). Packing writes a zlib stream of
// stored blocks: no compression, which costs a copy and a checksum, and
// any zlib reads it, so a state saved in the page loads natively.
// Unpacking reads any zlib stream, a native build's states too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stored_zlib {

// The most bytes packing size bytes can make.
std::size_t bound(std::size_t size);
// Writes source as a zlib stream of stored blocks into out (bound(size)
// bytes at least); returns the bytes written.
std::size_t pack(const uint8_t* source, std::size_t size, uint8_t* out);
// Unpacks a whole zlib stream into out; the bytes it held, or -1 when it
// is no zlib stream or does not fit.
long unpack(const uint8_t* source, std::size_t size, uint8_t* out, std::size_t room);

}  // namespace stored_zlib
