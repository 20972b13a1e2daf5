// XXH3 built for AVX-512 and for AVX2, each in a file of its own compiled
// for those instructions; called only where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define FRAME_HASH_WIDE 1
namespace platform {
uint64_t xxh3_avx512(const void* bytes, std::size_t count, uint64_t seed);
uint64_t xxh3_avx2(const void* bytes, std::size_t count, uint64_t seed);
}  // namespace platform
#else
#define FRAME_HASH_WIDE 0
#endif
