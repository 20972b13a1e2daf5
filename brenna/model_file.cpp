// The model loader: a small reader that accepts exactly what the file's
// formatted reads accept (decimal integers, decimal reals with an optional
// fraction and exponent, whitespace, and the "/n" pairs where they may
// stand), and checks every count and vertex number against the tables
// before storing it. A model is handed over only when the whole file read.
#include "brenna/model_file.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/machine/file_read.h"

namespace brenna {

namespace {

// A full model in generous layout is well under a megabyte.
constexpr std::size_t model_file_limit = 16u << 20;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads numbers the way the formatted-input directives do: a conversion
// skips leading whitespace, a space directive skips any whitespace, and an
// ordinary character is consumed only while it matches.
class NumberReader {
  public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    void skip_whitespace() {
        while (at_ < text_.size() && is_space(text_[at_])) {
            if (text_[at_] == '\n') ++line_;
            ++at_;
        }
    }

    // The two characters "/n", as far as they match; a mismatch leaves the
    // character for the next read.
    void skip_slash_n() {
        if (peek() != '/') return;
        ++at_;
        if (peek() == 'n') ++at_;
    }

    // An optionally signed decimal integer within 32 bits.
    bool read_integer(int64_t& value, const char* what, std::string& problem) {
        skip_whitespace();
        size_t start = at_;
        size_t digits = sign_and_digits();
        if (digits == 0) return fail_number(start, what, "a whole number", problem);
        last_number_line_ = line_;
        std::string token(text_.substr(start, at_ - start));
        errno = 0;
        long long v = std::strtoll(token.c_str(), nullptr, 10);
        if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
            problem = std::string(what) + " " + token + " is out of range";
            return false;
        }
        value = v;
        return true;
    }

    // An optionally signed decimal number with an optional fraction and an
    // optional exponent, rounded to the nearest 32-bit float.
    bool read_real(float& value, const char* what, std::string& problem) {
        skip_whitespace();
        size_t start = at_;
        size_t digits = sign_and_digits();
        if (peek() == '.') {
            ++at_;
            while (is_digit(peek())) ++at_, ++digits;
        }
        if (digits == 0) {
            at_ = start;
            return fail_number(start, what, "a number", problem);
        }
        skip_exponent();
        last_number_line_ = line_;
        std::string token(text_.substr(start, at_ - start));
        value = std::strtof(token.c_str(), nullptr);
        // Far beyond any aircraft, yet small enough that rotating and
        // projecting keeps every float finite and every truncated product
        // within 32 bits.
        if (std::isinf(value) || std::fabs(value) > max_coordinate) {
            problem = std::string(what) + " " + token + " is out of range (-1000000 to 1000000)";
            return false;
        }
        return true;
    }

    // The line a problem lies on: where the offending text starts, or at
    // the end of the file the line of the last number read.
    int problem_line() const { return at_ >= text_.size() ? last_number_line_ : line_; }

  private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    size_t sign_and_digits() {
        size_t start = at_;
        if (peek() == '+' || peek() == '-') ++at_;
        size_t digits = 0;
        while (is_digit(peek())) ++at_, ++digits;
        if (digits == 0) at_ = start;
        return digits;
    }

    // Taken only when digits follow the e, as a conversion would stop there.
    void skip_exponent() {
        if (peek() != 'e' && peek() != 'E') return;
        size_t mark = at_++;
        if (peek() == '+' || peek() == '-') ++at_;
        if (!is_digit(peek())) {
            at_ = mark;
            return;
        }
        while (is_digit(peek())) ++at_;
    }

    bool fail_number(size_t start, const char* what, const char* kind, std::string& problem) {
        if (start >= text_.size()) {
            problem = std::string("the file ends where ") + what + " should be";
            return false;
        }
        size_t end = start;
        while (end < text_.size() && !is_space(text_[end]) && end - start < 16) ++end;
        problem = std::string("expected ") + kind + " for " + what + ", found \"" +
                  platform::printable(text_.substr(start, end - start)) + "\"";
        return false;
    }

    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    int last_number_line_ = 1;
};

class ModelParser {
  public:
    explicit ModelParser(std::string_view text) : in_(text) {}

    bool parse(Model& out, std::string& error) {
        if (!header(out) || !vertices(out) || !polygons(out)) {
            error = record_ + " (line " + std::to_string(in_.problem_line()) + "): " + problem_;
            return false;
        }
        return true;
    }

  private:
    // "%d %d %d/n"
    bool header(Model& m) {
        record_ = "header";
        int64_t vertices = 0, polygons = 0, unused = 0;
        if (!in_.read_integer(vertices, "the vertex count", problem_)) return false;
        if (!in_.read_integer(polygons, "the polygon count", problem_)) return false;
        if (!in_.read_integer(unused, "the third header number", problem_)) return false;
        in_.skip_slash_n();
        if (vertices < 0 || vertices > max_vertices)
            return fail("vertex count " + std::to_string(vertices) + " is outside 0-1023");
        if (polygons < 0 || polygons > max_polygons)
            return fail("polygon count " + std::to_string(polygons) + " is outside 0-1024");
        m.vertex_count = static_cast<int32_t>(vertices);
        m.polygon_count = static_cast<int32_t>(polygons);
        return true;
    }

    // "%f %f %f /n" for each vertex, numbered from 1.
    bool vertices(Model& m) {
        for (int32_t i = 1; i <= m.vertex_count; ++i) {
            record_ = "vertex " + std::to_string(i);
            Vertex& v = m.file_vertices[i];
            if (!in_.read_real(v.x, "x", problem_)) return false;
            if (!in_.read_real(v.y, "y", problem_)) return false;
            if (!in_.read_real(v.z, "z", problem_)) return false;
            in_.skip_whitespace();
            in_.skip_slash_n();
        }
        return true;
    }

    // "%d " for the corner count and every corner but the last, "%d/n" for
    // the last; a count of 0 or less still reads one vertex number.
    bool polygons(Model& m) {
        for (int32_t p = 0; p < m.polygon_count; ++p) {
            record_ = "polygon " + std::to_string(p);
            Polygon& polygon = m.polygons[p];
            int64_t count = 0;
            if (!in_.read_integer(count, "the corner count", problem_)) return false;
            in_.skip_whitespace();
            if (count > max_corners) return fail("corner count " + std::to_string(count) + " is above 10");
            if (count < INT16_MIN) return fail("corner count " + std::to_string(count) + " is out of range");
            polygon.corner_count = static_cast<int16_t>(count);
            for (int64_t j = 1; j < count; ++j) {
                if (!corner(m, polygon, static_cast<int>(j))) return false;
                in_.skip_whitespace();
            }
            if (!corner(m, polygon, count >= 1 ? static_cast<int>(count) : 1)) return false;
            in_.skip_slash_n();
        }
        return true;
    }

    bool corner(const Model& m, Polygon& polygon, int j) {
        int64_t number = 0;
        if (!in_.read_integer(number, "a vertex number", problem_)) return false;
        if (number < 1 || number > m.vertex_count)
            return fail("vertex number " + std::to_string(number) + " of corner " + std::to_string(j) +
                        " is outside 1-" + std::to_string(m.vertex_count));
        polygon.corners[j - 1] = static_cast<int16_t>(number);
        return true;
    }

    bool fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    NumberReader in_;
    std::string record_;
    std::string problem_;
};

}  // namespace

bool parse_model(std::string_view text, Model& model, std::string& error) {
    // Parsed aside, so that a file that fails part-way leaves no half model.
    static_assert(sizeof(Model) < 64 * 1024, "the scratch model lives on the stack");
    Model scratch;
    if (!ModelParser(text).parse(scratch, error)) return false;
    model = scratch;
    return true;
}

bool load_model(const std::string& path, Model& model, std::string& error) {
    const platform::FileBytes file = platform::read_data_file(path, model_file_limit);
    if (!file.error.empty()) {
        // Refused opening (missing, no permission), or opened and found to be
        // no model file (a directory, a FIFO, a device, far too long).
        error = path + (file.opened ? ": cannot be read: " : ": cannot be opened: ") + file.error;
        return false;
    }
    if (!parse_model(file.bytes, model, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace brenna
