// Reading what comes from outside: data files read whole, and scripts read
// as a stream of lines.
//
// A data file must be a regular file: a FIFO would block the open, a device
// could stream for ever, a directory reads as nothing. The open never waits
// (O_NONBLOCK, cleared once the file is known to be regular), and the read
// stops at a limit far above any valid file.
//
// A stream ("-" for standard input, a FIFO, a pipe or a plain file) is read
// in lines of bounded length, in a fixed buffer, so that an endless or huge
// stream costs bounded memory whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct FileBytes {
    std::string bytes;
    std::string error;    // why the file cannot be used ("it is a FIFO ...", "No such file ..."); empty when read
    bool opened = false;  // the open succeeded: the error is about what the file is or holds
};

// Reads a regular file whole, refusing anything else and anything longer
// than limit bytes.
FileBytes read_data_file(const std::string& path, std::size_t limit);

// Opens a regular file for reading without blocking on anything else; on
// success returns a descriptor (blocking again), else -1 with error set
// (and opened, when given, telling whether the open itself succeeded).
int open_regular_file(const std::string& path, std::string& error, bool* opened = nullptr);

// The longest excerpt of a bad token that an error line quotes.
inline constexpr std::size_t quoted_excerpt = 40;
// text as a terminal may show it: every byte that is not printable text
// (control bytes, DEL, bytes that are no valid UTF-8 and the C1 controls)
// written as \xNN, so that nothing read from a file or argument can move
// the cursor, change colours or end the line. Escaping twice changes
// nothing more.
std::string printable(std::string_view text);
// word cut to a short excerpt (at most quoted_excerpt bytes, never inside a
// character) with "..." when longer, and made printable.
std::string excerpt_of(std::string_view word);
// The excerpt in single quotes.
std::string quoted_excerpt_of(std::string_view word);

// What messages call a stream: its path, or "standard input" for "-".
std::string stream_name(const std::string& path);

// What a stream waiting for its writer asks, to know whether to stop
// waiting: non-zero stops the read (the run caught a stop signal).
void set_stream_stop(int (*stop)());

class LineReader {
  public:
    // The longest line a script or recording may hold, and the most lines:
    // far above the frame, event and note lines of the longest recording,
    // so that a stream of comments without end ends too.
    static constexpr std::size_t max_line = 4096;
    static constexpr std::size_t max_lines = 16'000'000;

    // "-" reads standard input (left open at the end).
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its '\n'. False at the end of the stream or on
    // an error (error() then says what). line_number() is the line returned,
    // or the one found too long (beyond_bound() then tells a bound from a read error).
    bool next(std::string_view& line);
    const std::string& error() const { return error_; }
    bool beyond_bound() const { return beyond_bound_; }
    // The read ended because the stream stop said so (set_stream_stop).
    bool stopped() const { return stopped_; }
    std::size_t line_number() const { return line_number_; }

  private:
    bool fill();

    int fd_ = -1;
    bool owns_fd_ = false;
    bool at_end_ = false;
    bool beyond_bound_ = false;
    bool stopped_ = false;
    std::string error_;
    std::size_t line_number_ = 0;
    char buffer_[2 * max_line + 2];
    std::size_t start_ = 0, end_ = 0;  // unread bytes are buffer_[start_, end_)
};

// Feeds every line of the stream at path to parser (add_line(line, number),
// false to stop; fail(message, line) for a stream beyond a bound; take()
// for the result) and returns what it parsed. what names the stream in the
// error of a read that failed ("input script", "recording").
template <class Parser>
auto parse_lines(const std::string& path, Parser& parser, const char* what) {
    LineReader reader(path);
    std::string_view line;
    while (reader.next(line))
        if (!parser.add_line(line, reader.line_number())) return parser.take();
    if (reader.beyond_bound()) {
        parser.fail(reader.error(), reader.line_number());
    } else if (!reader.error().empty()) {
        decltype(parser.take()) result;
        result.error = std::string("cannot read ") + what + " " + stream_name(path) + ": " + reader.error();
        return result;
    }
    return parser.take();
}

}  // namespace platform
