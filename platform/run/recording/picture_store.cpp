// The pictures file: written and read with zlib's gzip streams.
#include "platform/run/recording/picture_store.h"

#include <zlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/machine/file_read.h"

namespace platform {

namespace {

constexpr char magic[8] = {'V', 'P', 'I', 'C', 'T', 'S', '2', '\n'};
constexpr std::size_t record_head = 8 + 2 + 2 + 1 + 256 * 3;
// The largest screen of the modes the programs use (800 x 600, 1024 x 768,
// the 640 x 400 text screen).
constexpr int max_picture_width = 1024, max_picture_height = 768;

void put_le(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get_le(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

bool same_size(const Picture& a, const Picture& b) { return a.width == b.width && a.height == b.height; }

// Whether the difference from the previous picture is the cheaper thing to
// store: fewer non-zero bytes than the picture has off its commonest byte.
bool difference_is_smaller(const Picture& picture, const Picture& previous) {
    if (!same_size(picture, previous) || picture.pixels.empty()) return false;
    std::size_t count[256] = {}, changed = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        ++count[picture.pixels[i]];
        changed += picture.pixels[i] != previous.pixels[i];
    }
    return changed < picture.pixels.size() - *std::max_element(count, count + 256);
}

// Reads the records in order, calling found(frame, picture) for each until
// it returns true. Returns an error, or "" when found said stop.
template <typename Found>
std::string read_records(const std::string& path, Found found) {
    // Only a regular file: a FIFO would block the open, a device stream
    // without end.
    std::string why;
    const int fd = open_regular_file(path, why);
    if (fd < 0) return "cannot read " + path + ": " + why;
    gzFile file = gzdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    char head_magic[sizeof magic];
    std::string error = "end";
    Picture current;
    if (gzread(file, head_magic, sizeof head_magic) != static_cast<int>(sizeof magic) ||
        std::memcmp(head_magic, magic, sizeof magic) != 0) {
        error = path + " is not a pictures file";
    } else {
        uint8_t head[record_head];
        while (gzread(file, head, sizeof head) == static_cast<int>(sizeof head)) {
            Picture next;
            next.width = static_cast<int>(get_le(head + 8, 2));
            next.height = static_cast<int>(get_le(head + 10, 2));
            // Sizes are checked before anything is allocated: a few bytes
            // must not make a picture of gigabytes.
            if (next.width < 1 || next.width > max_picture_width || next.height < 1 ||
                next.height > max_picture_height) {
                error = path + ": frame " + std::to_string(get_le(head, 8)) + " claims a picture of " +
                        std::to_string(next.width) + " x " + std::to_string(next.height) +
                        ", larger than any screen mode (1024 x 768)";
                break;
            }
            bool difference = head[12] != 0;
            std::memcpy(next.palette, head + 13, 256 * 3);
            next.pixels.resize(static_cast<std::size_t>(next.width) * static_cast<std::size_t>(next.height));
            if (gzread(file, next.pixels.data(), static_cast<unsigned>(next.pixels.size())) !=
                    static_cast<int>(next.pixels.size()) ||
                (difference && !same_size(next, current))) {
                error = path + " is cut short";
                break;
            }
            if (difference)
                for (std::size_t i = 0; i < next.pixels.size(); ++i) next.pixels[i] ^= current.pixels[i];
            current = std::move(next);
            if (found(get_le(head, 8), current)) {
                error.clear();
                break;
            }
        }
    }
    gzclose(file);
    return error;
}

}  // namespace

std::string pictures_path_for(const std::string& recording_path) { return recording_path + ".pictures"; }

PictureStoreWriter::~PictureStoreWriter() {
    if (file_ == nullptr) return;
    gzclose(static_cast<gzFile>(file_));
    output_.abandon();
}

std::string PictureStoreWriter::open(const std::string& path) {
    path_ = path;
    std::string error = output_.open(path);
    if (!error.empty()) return error;
    // Level 6: near the best size at a fraction of level 9's time, so the
    // window can keep up.
    int fd = output_.take_descriptor();
    gzFile file = gzdopen(fd, "wb6");
    if (file == nullptr) {
        ::close(fd);
        output_.abandon();
        return "cannot write " + path + ": out of memory";
    }
    file_ = file;
    if (gzwrite(file, magic, sizeof magic) != static_cast<int>(sizeof magic)) failed_ = true;
    return {};
}

void PictureStoreWriter::add(uint64_t frame, const Picture& picture) {
    if (file_ == nullptr || failed_) return;
    gzFile file = static_cast<gzFile>(file_);
    bool difference = difference_is_smaller(picture, previous_);
    uint8_t head[record_head];
    put_le(head, frame, 8);
    put_le(head + 8, static_cast<uint64_t>(picture.width), 2);
    put_le(head + 10, static_cast<uint64_t>(picture.height), 2);
    head[12] = difference ? 1 : 0;
    std::memcpy(head + 13, picture.palette, 256 * 3);
    std::vector<uint8_t> pixels = picture.pixels;
    if (difference)
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] ^= previous_.pixels[i];
    if (gzwrite(file, head, sizeof head) != static_cast<int>(sizeof head) ||
        gzwrite(file, pixels.data(), static_cast<unsigned>(pixels.size())) != static_cast<int>(pixels.size()))
        failed_ = true;
    previous_ = picture;
}

std::string PictureStoreWriter::finish() {
    if (file_ == nullptr) return {};
    bool closed = gzclose(static_cast<gzFile>(file_)) == Z_OK;
    file_ = nullptr;
    return output_.commit(!failed_ && closed);
}

std::vector<uint64_t> stored_frames(const std::string& path) {
    std::vector<uint64_t> frames;
    read_records(path, [&](uint64_t frame, const Picture&) {
        frames.push_back(frame);
        return false;
    });
    return frames;
}

std::string read_stored_picture(const std::string& path, uint64_t frame, Picture& picture) {
    bool got = false;
    std::string error = read_records(path, [&](uint64_t at, Picture& current) {
        if (at != frame) return at > frame;
        picture = std::move(current);
        got = true;
        return true;
    });
    if (error == "end" || (error.empty() && !got))
        return "frame " + std::to_string(frame) + " is not in " + path;
    return error;
}

}  // namespace platform
