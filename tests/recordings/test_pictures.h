// Small pictures for the recording tests, and a temporary folder that
// cleans up after itself.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/run/picture.h"

namespace recording_test {

// A dark background with a bright diagonal that moves with k, on a palette
// that changes with palette_step.
inline platform::Picture moving_picture(int width, int height, int k, int palette_step = 0) {
    platform::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        int x = (y + k * 3) % width;
        p.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(1 + (y % 200));
    }
    for (int i = 0; i < 256; ++i) {
        p.palette[i][0] = static_cast<uint8_t>(i);
        p.palette[i][1] = static_cast<uint8_t>(255 - i);
        p.palette[i][2] = static_cast<uint8_t>(i * 3 + palette_step);
    }
    return p;
}

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline bool same_picture(const platform::Picture& a, const platform::Picture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

}  // namespace recording_test
