// Data files and line streams, read with plain descriptors so that the kind
// of file is known before a byte is read.
#include "platform/machine/file_read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

int (*stream_stop)() = nullptr;

// Waits until fd has something to read, or a signal the run stops for
// comes: false then. Every signal is held back between the look at the
// stop and the wait, which lets them in again, so none slips between.
bool wait_readable(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;  // the page's files are all there, and no signal comes
    return true;
#else
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool readable = false;
    for (;;) {
        if (stream_stop != nullptr && stream_stop() != 0) break;
        struct pollfd wanted = {fd, POLLIN, 0};
        int n = ppoll(&wanted, 1, nullptr, &before);
        if (n < 0 && errno == EINTR) continue;
        readable = true;  // data, its end, or an error the read will tell
        break;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return readable;
#endif
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(mode)) return "it is a character device, not a file";
    if (S_ISBLK(mode)) return "it is a block device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

// read() until count bytes or the end, retrying interruptions.
ssize_t read_fully(int fd, char* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

int open_regular_file(const std::string& path, std::string& error, bool* opened) {
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of
    // waiting for one; it is cleared before the regular file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (opened) *opened = true;
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        error = known ? kind_of(st.st_mode) : std::strerror(errno);
        ::close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

FileBytes read_data_file(const std::string& path, std::size_t limit) {
    FileBytes result;
    int fd = open_regular_file(path, result.error, &result.opened);
    if (fd < 0) return result;
    // One byte past the limit tells a file at the limit from a longer one,
    // and a file that grows while it is read is still cut there. Reads
    // start small and double: a buffer far larger than the file would be
    // zeroed, and its pages mapped, for nothing.
    constexpr std::size_t first_chunk = 4 * 1024, largest_chunk = 64 * 1024;
    std::size_t chunk = first_chunk;
    while (result.bytes.size() <= limit) {
        const std::size_t at = result.bytes.size();
        const std::size_t want = std::min(chunk, limit + 1 - at);
        chunk = std::min(2 * chunk, largest_chunk);
        result.bytes.resize(at + want);
        ssize_t n = read_fully(fd, result.bytes.data() + at, want);
        if (n < 0) {
            result.error = std::strerror(errno);
            break;
        }
        result.bytes.resize(at + static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < want) break;
    }
    ::close(fd);
    if (result.error.empty() && result.bytes.size() > limit)
        result.error = "it is longer than " + std::to_string(limit) + " bytes, far more than the file can hold";
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

namespace {

// The length of the printable UTF-8 character at text[at], or 0: a lead
// byte with its continuation bytes, not overlong, no surrogate, at most
// U+10FFFF, and no C1 control (U+0080 to U+009F).
std::size_t printable_character(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return code >= 0x80 && code <= 0x9F ? 0 : length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (std::size_t length = printable_character(text, at)) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        static constexpr char hex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(text[at++]);
        shown += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
    }
    return shown;
}

std::string excerpt_of(std::string_view word) {
    if (word.size() <= quoted_excerpt) return printable(word);
    std::size_t cut = quoted_excerpt;
    // Back to the start of a character, so none is cut in two.
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return printable(word.substr(0, cut)) + "...";
}

std::string quoted_excerpt_of(std::string_view word) {
    std::string quoted(1, '\'');
    quoted.append(excerpt_of(word));
    quoted.push_back('\'');
    return quoted;
}

void set_stream_stop(int (*stop)()) { stream_stop = stop; }

std::string stream_name(const std::string& path) { return path == "-" ? "standard input" : path; }

LineReader::LineReader(const std::string& path) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
        return;
    }
    // A FIFO is read as the stream it is: the reads wait for a writer. The
    // open does not (a stop signal could not end it); the first wait, in
    // poll, does, which sees nothing until a writer writes or leaves.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    owns_fd_ = true;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) error_ = std::strerror(EISDIR);
}

LineReader::~LineReader() {
    if (owns_fd_) ::close(fd_);
}

bool LineReader::fill() {
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    for (;;) {
        if (!wait_readable(fd_)) {
            stopped_ = true;
            error_ = "the read was stopped";
            return false;
        }
        ssize_t n = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = std::strerror(errno);
            return false;
        }
        if (n == 0) at_end_ = true;
        end_ += static_cast<std::size_t>(n);
        return n > 0;
    }
}

bool LineReader::next(std::string_view& line) {
    if (!error_.empty()) return false;
    for (;;) {
        const char* begin = buffer_ + start_;
        const void* newline = std::memchr(begin, '\n', end_ - start_);
        const std::size_t length = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin)
                                           : end_ - start_;
        if (length > max_line) {
            ++line_number_;
            beyond_bound_ = true;
            error_ = "the line is longer than " + std::to_string(max_line) + " bytes";
            return false;
        }
        if ((newline || (at_end_ && length > 0)) && line_number_ >= max_lines) {
            ++line_number_;
            beyond_bound_ = true;
            error_ = "the stream goes on beyond " + std::to_string(max_lines) + " lines";
            return false;
        }
        if (newline || (at_end_ && length > 0)) {
            line = std::string_view(begin, length);
            start_ += length + (newline ? 1 : 0);
            ++line_number_;
            return true;
        }
        if (at_end_) return false;
        if (!fill() && !error_.empty()) return false;
    }
}

}  // namespace platform
