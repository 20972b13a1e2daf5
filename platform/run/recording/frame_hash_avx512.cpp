// XXH3 from the xxHash header alone, built for AVX-512 (see frame_hash_wide.h).
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/run/recording/frame_hash_wide.h"

namespace platform {

uint64_t xxh3_avx512(const void* bytes, std::size_t count, uint64_t seed) {
    return XXH3_64bits_withSeed(bytes, count, seed);
}

}  // namespace platform
