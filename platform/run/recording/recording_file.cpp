// Reading and writing recordings.
#include "platform/run/recording/recording_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine/file_read.h"
#include "platform/run/options.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/run/version.h"

#ifndef SUITE_BUILD_ID
// The fallback when the build defines no id; build_identity() puts it after the version and a
// comma.
#define SUITE_BUILD_ID "unknown"
#endif

namespace platform {

namespace {

// Reads a whole word as a decimal number into any integer type. A value too large for T fails
// through from_chars, so 4294967296 is refused for the 32-bit seed. Leading zeros pass.
template <typename T>
bool parse_number(std::string_view word, T& value) {
    // from_chars takes a minus for signed types such as refresh_hz, so signs are refused here.
    // Nineteen digits always fit in 64 bits.
    if (word.empty() || word.size() > 19 || word[0] == '+' || word[0] == '-') return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The number must use up the word: "60x" converts to 60 but stops at the x, and is refused.
    return ec == std::errc{} && end == word.data() + word.size();
}

// Unlike parse_number this lets a minus through; the caller holds the result to 0 to 255.
bool parse_status(std::string_view word, int& value) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return !word.empty() && ec == std::errc{} && end == word.data() + word.size();
}

// Everything the "#@" lines of a recording told so far.
struct Seen {
    // Each flag is set by the first line of its kind, so that a second one is refused. take()
    // insists on program, seed, refresh and vbe; hash and state may be absent.
    bool program = false, seed = false, refresh = false, vbe = false, hash = false, state = false;
};

// A program's name as the executables call themselves.
bool is_program_name(std::string_view word) {
    if (word.empty() || word.size() > 16) return false;
    for (char c : word)
        if (c < 'a' || c > 'z') return false;
    return true;
}

// A frame number within what a recording may hold.
bool parse_frame_number(std::string_view word, uint64_t& frame) {
    // The value is stored before the limit is tested, so frame means nothing when this returns
    // false.
    return parse_number(word, frame) && frame <= max_recording_frames;
}

// Both ends are included, and first must not be greater than last: 18 and 19 give "frames 18 to 19
// are missing".
std::string frames_missing(uint64_t first, uint64_t last) {
    if (first == last) return "frame " + std::to_string(first) + " is missing";
    return "frames " + std::to_string(first) + " to " + std::to_string(last) + " are missing";
}

// Takes a recording one line at a time: every line goes to the script's
// parser, the "#@" lines are read here too.
class RecordingParser {
  public:
    // A frame_line callback takes precedence over keep_frames. With neither, frame lines are only
    // checked and counted.
    explicit RecordingParser(std::string_view name, bool keep_frames = true,
                             std::function<void(const FrameHash&)> frame_line = {})
        : name_(name), script_(name), keep_frames_(keep_frames), frame_line_(std::move(frame_line)) {}

    // Returns false once reading should stop; the reason then waits in error_ or in the script's
    // parser until take() collects it.
    bool add_line(std::string_view line, std::size_t line_number) {
        if (!error_.empty()) return false;
        // A picture or any other binary file dropped or named by mistake
        // says so in words, not as a first line that is no event.
        if (line_number == 1 && !is_text(line)) {
            error_ = name_ + ": this is not a recording (it is not text)";
            return false;
        }
        // The script's parser goes first, so its complaint about a line wins over one from here.
        // Its error stays with it, and error_ is left empty.
        if (!script_.add_line(line, line_number)) return false;
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line.substr(first, 2) != "#@") return true;
        std::string_view body = line.substr(first + 2);
        // The words are views into the caller's line and do not outlive this call; recording_line
        // copies what it keeps.
        split_words(body, words_);
        const std::vector<std::string_view>& words = words_;
        std::string error;
        if (words.empty()) {
            error = "an empty recording line";
        } else {
            // The text after the first word with its inner spacing intact, which the split words
            // have lost. The build line needs it.
            std::string_view rest = body.substr(body.find(words[0]) + words[0].size());
            std::size_t start = rest.find_first_not_of(" \t");
            rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
            error = recording_line(words, rest);
        }
        if (error.empty()) return true;
        fail(error, line_number);
        return false;
    }

    // Keeps only the first error. Line number 0 means the error belongs to no line: "name: what"
    // instead of "name:12: what".
    void fail(const std::string& what, std::size_t line_number) {
        if (!error_.empty()) return;
        error_ = name_;
        if (line_number > 0) error_.append(":").append(std::to_string(line_number));
        error_.append(": ").append(what);
    }

    // Ends the parse and moves the results out, so it is to be called once. On an error the caller
    // gets the message and the unproven flag but an empty recording. A recording without an end
    // line is accepted, with end left unset.
    ParsedRecording take() {
        ParsedRecording result;
        ParsedScript script = script_.take();
        if (!script.error.empty() && error_.empty()) error_ = script.error;
        if (error_.empty()) {
            // Names the first required line that is absent, in this order, even when several are.
            const char* missing = !seen_.program ? "program"
                                  : !seen_.seed  ? "seed"
                                  : !seen_.refresh ? "refresh"
                                  : !seen_.vbe     ? "vbe"
                                                   : nullptr;
            if (missing) error_ = name_ + ": not a recording (no '#@ " + missing + "' line)";
        }
        if (!error_.empty()) {
            result.error = std::move(error_);
            result.unproven = unproven_;
            return result;
        }
        result.recording = std::move(r_);
        result.recording.events = std::move(script.events);
        return result;
    }

  private:
    // UTF-8 without control characters but tabs and carriage returns.
    static bool is_text(std::string_view line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            unsigned char byte = static_cast<unsigned char>(line[i]);
            if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F) return false;
            if (byte < 0x80) continue;
            // How many bytes must follow the lead byte. 0xC0 and 0xC1 could only begin overlong
            // forms, bytes above 0xF4 would pass the last Unicode code point, and 0x80 to 0xBF
            // cannot begin a character: all give -1.
            const int more = byte >= 0xC2 && byte <= 0xDF   ? 1
                             : byte >= 0xE0 && byte <= 0xEF ? 2
                             : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                            : -1;
            // The negative case is tested first because adding -1 to an unsigned index would wrap.
            // The second test refuses a character cut off by the end of the line: a lead byte at
            // index 5 needing 2 more requires a size of at least 8.
            if (more < 0 || i + more >= line.size()) return false;
            for (int k = 1; k <= more; ++k)
                if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
            i += more;
        }
        return true;
    }

    // One "#@" line; returns an error or "".
    std::string recording_line(const std::vector<std::string_view>& w, std::string_view rest) {
        std::string_view kind = w[0];
        // Called after the value has been parsed into the header, so a repeated line has already
        // overwritten it. That does no harm, since the error makes take() drop the recording.
        auto once = [&](bool& flag) -> std::string {
            if (flag) return "a second " + std::string(kind) + " line";
            flag = true;
            return {};
        };
        if (r_.end) return "nothing may follow the end line";
        if (kind == "program") {
            if (w.size() != 2 || !is_program_name(w[1])) return "program needs one name in lower-case letters";
            r_.header.program = std::string(w[1]);
            return once(seen_.program);
        }
        if (kind == "seed") {
            if (w.size() != 2 || !parse_number(w[1], r_.header.seed)) return "seed needs a whole number from 0 to 4294967295";
            return once(seen_.seed);
        }
        if (kind == "refresh") {
            if (w.size() != 2 || !parse_number(w[1], r_.header.refresh_hz) || r_.header.refresh_hz < 1 ||
                r_.header.refresh_hz > 1000)
                return "refresh needs a rate from 1 to 1000";
            return once(seen_.refresh);
        }
        if (kind == "vbe") {
            if (w.size() != 2) return "vbe needs a version or none";
            // With "none" the version keeps its default and only vbe_present tells that it does
            // not apply.
            r_.header.vbe_present = w[1] != "none";
            if (r_.header.vbe_present && !parse_vbe_version(std::string(w[1]), r_.header.vbe_version))
                return "vbe needs a version such as 3.0, or none";
            return once(seen_.vbe);
        }
        if (kind == "state") {
            if (w.size() != 3 || !parse_hash_text(w[1], r_.header.state_checksum) ||
                !parse_frame_number(w[2], r_.header.state_frame))
                return "state needs a checksum of 16 hex digits and a frame number up to " +
                       std::to_string(max_recording_frames);
            // last_frame_line() adds state_frame to the count, so setting it after frames were
            // counted would shift the sequence. With state frame 100 and no frame lines yet, the
            // next frame must be 101.
            if (r_.frame_lines != 0) return "the state line comes after frame lines";
            r_.header.from_state = true;
            return once(seen_.state);
        }
        if (kind == "hash") {
            if (w.size() != 2 || !parse_hash_kind(w[1], r_.header.hash)) return "hash needs xxh64 or xxh3";
            // Hashes already read, and perhaps already handed to frame_line_, would have been
            // taken for the default digest.
            if (r_.frame_lines != 0) return "the hash line comes before the first frame line";
            return once(seen_.hash);
        }
        if (kind == "build") {
            // May appear more than once; the last one stands.
            r_.header.build = std::string(rest);
            return {};
        }
        if (kind == "pause" || kind == "advance" || kind == "resume") {
            // Checked for form only: the number is neither kept nor compared with the frame lines
            // around it.
            uint64_t frame;
            if (w.size() != 2 || !parse_frame_number(w[1], frame))
                return std::string(kind) + " needs a frame number up to " + std::to_string(max_recording_frames);
            return {};
        }
        if (kind == "frame") {
            FrameHash f;
            if (w.size() != 3 || !parse_number(w[1], f.frame) || f.frame == 0 || !parse_hash_text(w[2], f.hash))
                return "frame needs a frame number and a hash of 16 hex digits";
            // Tested before the sequence, so a number past the limit is a plain error and does not
            // set unproven_.
            if (f.frame > max_recording_frames)
                return "frame " + std::to_string(f.frame) + " is beyond " + std::to_string(max_recording_frames) +
                       ", the most a recording holds";
            const uint64_t last = r_.last_frame_line();
            // Frames must rise by exactly one. After frame 17, frame 20 reports 18 to 19 missing,
            // 17 is a repeat and 12 a step back; each marks the recording unproven and ends the
            // parse.
            if (f.frame != last + 1) {
                unproven_ = true;
                if (f.frame > last + 1)
                    return "frame " + std::to_string(f.frame) + " follows frame " + std::to_string(last) + ": " +
                           frames_missing(last + 1, f.frame - 1);
                if (f.frame == last) return "frame " + std::to_string(f.frame) + " a second time";
                return "frame " + std::to_string(f.frame) + " comes after frame " + std::to_string(last);
            }
            if (frame_line_) frame_line_(f);
            else if (keep_frames_) r_.frames.push_back(f);
            // Counted in every mode, because the sequence check and the end line rely on this
            // count and not on the frames vector, which may be empty.
            ++r_.frame_lines;
            return {};
        }
        if (kind == "end") {
            RecordingEnd end;
            // The size test guards w[1] and w[2] below. No limit is needed on the frame, since it
            // must equal the last frame line, which is already within it.
            bool ok = w.size() >= 3 && parse_number(w[1], end.frame);
            if (ok && w[2] == "stopped") {
                ok = w.size() == 3;
            } else if (ok && w[2] == "exit") {
                end.exited = true;
                ok = w.size() == 5 && parse_status(w[3], end.status) && end.status >= 0 && end.status <= 255 &&
                     parse_hash_text(w[4], end.hash);
            } else {
                ok = false;
            }
            if (!ok) return "end needs a frame and 'stopped', or 'exit STATUS HASH' (STATUS 0 to 255)";
            // Without any frame lines this is the state's frame, or 0, so "end 0 stopped" is valid
            // for a run that showed nothing.
            const uint64_t last = r_.last_frame_line();
            if (end.frame != last) {
                unproven_ = true;
                return "the end names frame " + std::to_string(end.frame) + ", but the last frame line is frame " +
                       std::to_string(last);
            }
            r_.end = end;
            return {};
        }
        // Unknown kinds are errors, so any new kind of line that RecordingWriter puts out needs a
        // branch above or its recordings will not load.
        return "unknown recording line " + quoted_excerpt_of(kind);
    }

    std::string name_;
    ScriptParser script_;
    std::vector<std::string_view> words_;
    Recording r_;
    Seen seen_;
    std::string error_;
    bool unproven_ = false;
    bool keep_frames_ = true;
    std::function<void(const FrameHash&)> frame_line_;
};

}  // namespace

// The suite's version with the compiler, build type and processor.
std::string build_identity() { return version_line("vesa_suite") + ", " + SUITE_BUILD_ID; }

std::string vbe_text(bool present, uint16_t bcd) {
    if (!present) return "none";
    // Each byte's two BCD digits without a leading zero: 0x0300 "3.0", 0x0102 "1.2", 0x1015 "10.15".
    auto digits = [](int byte) {
        std::string s = std::to_string(byte >> 4 & 0xF) + std::to_string(byte & 0xF);
        // Drops one zero at most, so a zero byte still gives "0".
        return s[0] == '0' ? s.substr(1) : s;
    };
    return digits(bcd >> 8) + "." + digits(bcd & 0xFF);
}

// Stops at the first line the parser refuses; take() then tells why. A last line without a newline
// is read too, and a newline at the very end adds no empty line.
ParsedRecording parse_recording(std::string_view text, std::string_view name) {
    RecordingParser parser(name);
    std::size_t line_number = 0;
    while (!text.empty()) {
        std::size_t cut = text.find('\n');
        if (!parser.add_line(text.substr(0, cut), ++line_number)) break;
        text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
    }
    return parser.take();
}

ParsedRecording load_recording(const std::string& path, bool keep_frames) {
    RecordingParser parser(stream_name(path), keep_frames);
    return parse_lines(path, parser, "recording");
}

ParsedRecording load_recording(const std::string& path, const std::function<void(const FrameHash&)>& frame_line) {
    // An empty frame_line leaves the frames counted but neither kept nor handed on.
    RecordingParser parser(stream_name(path), false, frame_line);
    return parse_lines(path, parser, "recording");
}

namespace {

std::string frame_number(uint64_t frame) { return std::to_string(static_cast<unsigned long long>(frame)); }

// What is written here must pass recording_line: the program name in lower-case letters, 16 at
// most, and a build text without line breaks. The hash and state lines belong here because the
// reader refuses them after a frame line.
std::string header_text(const RecordingHeader& header) {
    const std::string& name = header.program;
    const std::string seed = std::to_string(header.seed), refresh = std::to_string(header.refresh_hz);
    const std::string vbe = vbe_text(header.vbe_present, header.vbe_version);
    std::string text = "# " + name +
                       " recording: the input of a session and the hash of the picture shown at each frame.\n"
                       "# Check it: " + name + " --verify FILE\n"
                       "# Play it:  " + name + " --headless --seed " + seed + " --refresh " + refresh + " --vbe " + vbe +
                       " --input FILE\n";
    text += "#@ program " + name + "\n#@ seed " + seed + "\n#@ refresh " + refresh + "\n#@ vbe " + vbe +
            "\n#@ build " + header.build + "\n";
    // Left out for xxh64, which the reader assumes when there is no such line.
    if (header.hash != HashKind::xxh64) text += std::string("#@ hash ") + hash_kind_name(header.hash) + "\n";
    if (header.from_state)
        text += "# It goes on from a save state: check it with --verify FILE --load-state STATE\n"
                "#@ state " + hash_text(header.state_checksum) + " " + frame_number(header.state_frame) + "\n";
    return text;
}

std::string end_line(const RecordingEnd& end) {
    if (end.exited)
        return "#@ end " + frame_number(end.frame) + " exit " + std::to_string(end.status) + " " + hash_text(end.hash) +
               "\n";
    return "#@ end " + frame_number(end.frame) + " stopped\n";
}

}  // namespace

// A file still open here means finish() was not reached, so the output is abandoned instead of
// committed.
RecordingWriter::~RecordingWriter() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    output_.abandon();
}

std::string RecordingWriter::open(const std::string& path, const RecordingHeader& header) {
    std::string error = output_.open(path, "recording");
    if (!error.empty()) return error;
    // The descriptor passes from output_ to this function and, once fdopen succeeds, to file_,
    // whose fclose closes it.
    int fd = output_.take_descriptor();
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        // The message is built before close, which may change errno. fdopen failed, so the
        // descriptor is still ours to close.
        error = "cannot write recording " + path + ": " + std::strerror(errno);
        ::close(fd);
        output_.abandon();
        return error;
    }
    struct stat status {};
    seekable_ = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    put(header_text(header));
    return {};
}

void RecordingWriter::open_in_memory(const RecordingHeader& header) {
    // Set before put, which goes by it to choose between text_ and the file.
    in_memory_ = true;
    text_.clear();
    put(header_text(header));
}

// The result of fputs is not looked at here: the stream remembers a failure and finish() asks for
// it with ferror. With neither a file nor memory open the line is dropped.
void RecordingWriter::put(const std::string& line) {
    if (in_memory_) text_ += line;
    else if (file_ != nullptr) std::fputs(line.c_str(), file_);
}

void RecordingWriter::event(const InputEvent& event) {
    std::string line = format_event(event);
    // An event that format_event gives no text for is left out instead of leaving a blank line.
    if (!line.empty()) put(line + "\n");
}

void RecordingWriter::frame(uint64_t frame, uint64_t hash) {
    // put would drop the line anyway; the test spares building the text for every frame when
    // nothing is recorded.
    if (is_open()) put("#@ frame " + frame_number(frame) + " " + hash_text(hash) + "\n");
}

// The reader accepts only pause, advance and resume in this form, so any other word would make the
// recording unreadable.
void RecordingWriter::note(std::string_view word, uint64_t frame) {
    if (is_open()) put("#@ " + std::string(word) + " " + frame_number(frame) + "\n");
}

// Writes the line without closing anything; finish() must still follow, and no other "#@" line
// may.
void RecordingWriter::end(const RecordingEnd& end) { put(end_line(end)); }

// ftell counts bytes still in the stream's buffer, so no flush is needed to get a true position.
long RecordingWriter::position() {
    if (in_memory_) return static_cast<long>(text_.size());
    return file_ != nullptr && seekable_ ? std::ftell(file_) : -1;
}

bool RecordingWriter::cut_back(long position) {
    if (in_memory_) {
        if (position < 0 || static_cast<std::size_t>(position) > text_.size()) return false;
        text_.resize(static_cast<std::size_t>(position));
        return true;
    }
    // Flushed first, so that buffered lines reach the file before the cut and cannot be written
    // after it.
    if (file_ == nullptr || !seekable_ || position < 0 || std::fflush(file_) != 0) return false;
    // Truncating does not move the write position. Without the seek the next line would land at
    // the old offset and leave a run of zero bytes before it.
    return ::ftruncate(fileno(file_), position) == 0 && std::fseek(file_, position, SEEK_SET) == 0;
}

std::string RecordingWriter::finish() {
    // A recording in memory is thrown away here, so save() must come first if it is wanted.
    if (in_memory_) {
        in_memory_ = false;
        text_.clear();
        return {};
    }
    if (file_ == nullptr) return {};
    // A write that failed sets errno then; fclose sets it again if it fails.
    bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    int error = errno;
    bool closed = std::fclose(file_) == 0;
    // Cleared so that the destructor does not close the stream again and a second finish() does
    // nothing.
    file_ = nullptr;
    // Puts back the errno of the earlier failure, which fclose may have replaced, before commit is
    // called.
    if (!written) errno = error;
    return output_.commit(written && closed);
}

// Leaves text_ as it was, so the recording can go on afterwards and be saved again with a later
// end.
std::string RecordingWriter::save(const std::string& path, const RecordingEnd& end) const {
    OutputFile output;
    std::string error = output.open(path, "recording");
    if (!error.empty()) return error;
    // The text kept, then its end: never a copy of the whole recording.
    const std::string last = end_line(end);
    bool written = true;
    for (const std::string* text : {&text_, &last})
        for (std::size_t at = 0; written && at < text->size();) {
            // write may take only part of the text; at moves on by what was taken and the loop
            // sends the remainder.
            const ssize_t n = ::write(output.descriptor(), text->data() + at, text->size() - at);
            if (n < 0 && errno == EINTR) continue;
            // A write of 0 bytes counts as a failure too, which keeps the loop from spinning. Once
            // false, it also skips the end line.
            written = n > 0;
            if (written) at += static_cast<std::size_t>(n);
        }
    return output.commit(written);
}

}  // namespace platform
