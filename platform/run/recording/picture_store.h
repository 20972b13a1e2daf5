// The pictures a recording showed (all, or every Nth), kept beside it
// (RECORDING.pictures) so that a failed check can show the expected
// picture and not just name the frame. One gzip stream of frame records;
// a frame's pixels are stored as they are, or as their difference (XOR)
// from the previous record's when that has fewer non-zero bytes than the
// picture has bytes off its most common value (a picture that changed in
// a few lines is then mostly zeros).
//
// Record: frame number (8 bytes), width and height (2 bytes each), 1 if
// the pixels are a difference, else 0 (1 byte), the palette (768 bytes),
// width * height pixel bytes; numbers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run/output_file.h"
#include "platform/run/picture.h"

namespace platform {

// Where the pictures of a recording are kept.
std::string pictures_path_for(const std::string& recording_path);

class PictureStoreWriter {
  public:
    PictureStoreWriter() = default;
    PictureStoreWriter(const PictureStoreWriter&) = delete;
    PictureStoreWriter& operator=(const PictureStoreWriter&) = delete;
    ~PictureStoreWriter();

    // Written as OutputFile writes (a regular file under a temporary name
    // until finish). Returns an error.
    std::string open(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    void add(uint64_t frame, const Picture& picture);
    std::string finish();

  private:
    void* file_ = nullptr;  // gzFile
    std::string path_;
    OutputFile output_;
    Picture previous_;
    bool failed_ = false;
};

// The frames a pictures file holds, in order (empty when it cannot be read).
std::vector<uint64_t> stored_frames(const std::string& path);

// Finds the picture of one frame. Returns an error, empty when found.
std::string read_stored_picture(const std::string& path, uint64_t frame, Picture& picture);

}  // namespace platform
