// A stream's frame hashes, kept in a nameless temporary file.
#include "platform/headless/frame_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

// Writes 64-bit frame hashes through one fixed buffer to a temporary file and reads them back in
// the same order. The calls go open, add for each frame, finish, then next; buffer_ and used_
// serve the writing first and the reading afterwards, and finish switches between the two. The
// first failure stays in error_, after which add drops its hash and next returns false.
FrameSpool::~FrameSpool() {
    if (fd_ >= 0) ::close(fd_);
}

bool FrameSpool::open() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
#ifdef O_TMPFILE
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {  // a file system without O_TMPFILE: a name, taken away at once
        std::string name = dir + "/verify-frames.XXXXXX";
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.c_str());
    }
    return fd_ >= 0;
}

bool FrameSpool::flush() {
    const char* from = reinterpret_cast<const char*>(buffer_);
    std::size_t left = used_ * sizeof buffer_[0];
    used_ = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted one is tried again.
    while (left > 0) {
        ssize_t n = ::write(fd_, from, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error_.empty()) error_ = n < 0 ? std::strerror(errno) : "nothing could be written";
            return false;
        }
        from += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void FrameSpool::add(uint64_t hash) {
    if (!error_.empty()) return;
    buffer_[used_++] = hash;
    if (used_ == buffered) flush();
}

std::string FrameSpool::finish() {
    // The flush comes before the seek because up to 4095 hashes may still be in the buffer alone.
    if (error_.empty() && flush() && ::lseek(fd_, 0, SEEK_SET) != 0) error_ = std::strerror(errno);
    read_at_ = used_ = 0;
    return error_;
}

bool FrameSpool::next(uint64_t& hash) {
    if (!error_.empty()) return false;
    // Also true right after finish, which sets both to 0, so the first call reads from the file.
    if (read_at_ == used_) {
        ssize_t n;
        do n = ::read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        // Whole hashes only: the file holds nothing else.
        if (n < static_cast<ssize_t>(sizeof buffer_[0])) {
            error_ = n < 0 ? std::strerror(errno) : "it ended before the last frame";
            return false;
        }
        used_ = static_cast<std::size_t>(n) / sizeof buffer_[0];
        read_at_ = 0;
    }
    hash = buffer_[read_at_++];
    return true;
}

}  // namespace platform
