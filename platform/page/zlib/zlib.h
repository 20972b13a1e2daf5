// The zlib calls the save states make, for the browser build, which has
// no zlib: see zlib_stored.h.
#pragma once

#include "platform/page/zlib_stored.h"

typedef unsigned char Bytef;
typedef unsigned long uLong;
typedef uLong uLongf;

#define Z_OK 0
#define Z_DATA_ERROR (-3)
#define Z_BUF_ERROR (-5)

inline uLong compressBound(uLong size) { return static_cast<uLong>(stored_zlib::bound(size)); }

// The fastest level packs as stored blocks; any other deflates, and falls
// back to stored blocks when that would be no smaller.
inline int compress2(Bytef* dest, uLongf* dest_size, const Bytef* source, uLong size, int level) {
    if (*dest_size < stored_zlib::bound(size)) return Z_BUF_ERROR;
    if (level != 1) {
        if (std::size_t packed = stored_zlib::deflate(source, size, dest, *dest_size); packed != 0) {
            *dest_size = static_cast<uLongf>(packed);
            return Z_OK;
        }
    }
    *dest_size = static_cast<uLongf>(stored_zlib::pack(source, size, dest));
    return Z_OK;
}

inline int uncompress(Bytef* dest, uLongf* dest_size, const Bytef* source, uLong size) {
    const long got = stored_zlib::unpack(source, size, dest, *dest_size);
    if (got < 0) return Z_DATA_ERROR;
    *dest_size = static_cast<uLongf>(got);
    return Z_OK;
}
