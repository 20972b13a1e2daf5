// Reading and writing the benchmark fixtures.
#include "bench/fixtures.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench_fixtures {

namespace {

// Every non-comment line through parse; the first bad one is reported.
template <class Parse>
bool read_lines(const std::string& path, std::string& error, Parse&& parse) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    // Comments and blank lines are counted too, so the number in the message is the line's number
    // in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // After parse only white space may remain. For a viewpoint, "1 2 3 4" passes, while "1 2
        // 3" fails in parse and "1 2 3 4 5" fails the end test. By then parse has already stored
        // the record, so callers must go by the result, not by what out holds.
        if (!parse(fields) || !(fields >> std::ws).eof()) {
            error = path + ":" + std::to_string(number) + ": malformed line";
            return false;
        }
    }
    return true;
}

// Written whole to a temporary name, then renamed: no half-written fixture.
template <class WriteBody>
bool write_file(const std::string& path, const std::string& comment, WriteBody&& body) {
    // In the same folder as the target, so the rename stays within one file system.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary);
        if (!out) return false;
        // Each line of the comment gets its own '#', without which read_lines would try to parse
        // the later ones as records.
        std::istringstream lines(comment);
        for (std::string line; std::getline(lines, line);) out << "# " << line << "\n";
        body(out);
        if (!out) return false;
    }
    // The inner block has closed the stream by now, so its buffered text is written out before the
    // file takes its final name.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

bool read_segments(const std::string& path, std::vector<Segment>& out, std::string& error) {
    // Earlier contents are dropped even when the file then cannot be opened.
    out.clear();
    return read_lines(path, error, [&](std::istringstream& f) {
        Segment s{};
        if (!(f >> s.x1 >> s.y1 >> s.x2 >> s.y2 >> s.colour >> s.mode >> s.pattern_pointer)) return false;
        out.push_back(s);
        return true;
    });
}

bool write_segments(const std::string& path, const std::string& comment, const std::vector<Segment>& segments) {
    // The column names become one more comment line. The order of the fields below must match the
    // order read_segments extracts them in.
    return write_file(path, comment + "\nx1 y1 x2 y2 colour mode pattern_pointer", [&](std::ofstream& out) {
        for (const Segment& s : segments)
            out << s.x1 << ' ' << s.y1 << ' ' << s.x2 << ' ' << s.y2 << ' ' << s.colour << ' ' << s.mode << ' '
                << s.pattern_pointer << '\n';
    });
}

bool read_viewpoints(const std::string& path, std::vector<Viewpoint>& out, std::string& error) {
    out.clear();
    return read_lines(path, error, [&](std::istringstream& f) {
        Viewpoint v{};
        if (!(f >> v.cell_x >> v.cell_y >> v.index >> v.altitude)) return false;
        out.push_back(v);
        return true;
    });
}

bool write_viewpoints(const std::string& path, const std::string& comment, const std::vector<Viewpoint>& views) {
    return write_file(path, comment + "\ncell_x cell_y index altitude", [&](std::ofstream& out) {
        for (const Viewpoint& v : views) out << v.cell_x << ' ' << v.cell_y << ' ' << v.index << ' ' << v.altitude << '\n';
    });
}

// The folder is fixed when the program is built.
std::string data_file(const std::string& name) { return std::string(BENCH_FIXTURE_DIR) + "/" + name; }

}  // namespace bench_fixtures
