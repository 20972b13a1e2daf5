// The video formats --video takes, by the file's extension, and the
// qualities each takes: what the options check before anything runs and
// what the writer encodes. Header only, so the options need no FFmpeg.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {

// The qualities a format takes; lowest == highest == 0 for lossless.
struct QualityRange {
    int lowest = 0, highest = 0, fallback = 0;
};

struct VideoFormat {
    const char* name;  // the extension, lower case
    QualityRange quality;
};

inline constexpr VideoFormat video_formats[] = {{"mkv", {0, 0, 0}}, {"mp4", {0, 51, 18}}, {"webm", {0, 63, 31}}};

// The format a file name asks for (its extension, any case), or nullptr.
inline const VideoFormat* video_format_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const VideoFormat& f : video_formats)
        if (extension == f.name) return &f;
    return nullptr;
}

}  // namespace platform
