#include "platform/run/help_layout.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int narrowest = 40;
constexpr std::size_t entry_indent = 2, term_gap = 2;

std::size_t indent_of(std::string_view line) {
    std::size_t indent = line.find_first_not_of(' ');
    return indent == std::string_view::npos ? line.size() : indent;
}

bool is_section(std::string_view line) { return !line.empty() && line[0] != ' ' && line.back() == ':'; }

// An entry's term and text, or no term when the line is not an entry.
struct Split {
    std::string_view term, text;
};
Split split_entry(std::string_view line) {
    if (indent_of(line) != entry_indent) return {{}, line};
    std::string_view body = line.substr(entry_indent);
    std::size_t gap = body.find("  ");
    if (gap == std::string_view::npos) return {{}, line};
    return {body.substr(0, gap), body.substr(body.find_first_not_of(' ', gap))};
}

// words, filled into lines of at most columns: the first starts with lead
// (already counted as first_used columns), the rest with indent spaces.
void fill(std::string& out, std::string lead, std::string_view words, std::size_t indent, std::size_t columns) {
    std::string line = std::move(lead);
    bool empty = true;  // no word on line yet
    std::istringstream in{std::string(words)};
    for (std::string word; in >> word;) {
        if (!empty && line.size() + 1 + word.size() > columns) {
            out += line + "\n";
            line = std::string(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    out += line + "\n";
}

}  // namespace

int help_columns() {
    if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && *columns != '\0') {
        char* end = nullptr;
        long value = std::strtol(columns, &end, 10);
        if (*end == '\0' && value > 0) return static_cast<int>(std::clamp(value, long{narrowest}, 100000L));
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return std::max<int>(size.ws_col, narrowest);
    return 80;
}

std::string lay_out_help(std::string_view text, int columns_wanted) {
    const std::size_t columns = static_cast<std::size_t>(std::max(columns_wanted, narrowest));
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // Terms longer than this have their text on the next line.
    const std::size_t widest_term = std::max<std::size_t>(12, columns * 3 / 8);
    std::string out;
    std::size_t text_column = 0;  // of the current section's entries
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (i == 0 || is_section(line)) {
            if (i == 0) fill(out, "", line, entry_indent, columns);
            else out += std::string(line) + "\n";
            std::size_t term = 0;
            for (std::size_t j = i + 1; j < lines.size() && !is_section(lines[j]); ++j) {
                std::size_t width = split_entry(lines[j]).term.size();
                if (width <= widest_term) term = std::max(term, width);
            }
            text_column = entry_indent + term + term_gap;
            continue;
        }
        const std::size_t indent = indent_of(line);
        if (indent == line.size()) {
            out += "\n";
        } else if (Split entry = split_entry(line); !entry.term.empty()) {
            std::string lead(entry_indent, ' ');
            lead += entry.term;
            if (lead.size() + term_gap > text_column) {
                out += lead + "\n";
                lead.clear();
            }
            lead.resize(text_column, ' ');
            // Filled from the text column; a first word that does not fit
            // still starts there.
            std::string filled;
            fill(filled, lead, entry.text, text_column, columns);
            out += filled;
        } else if (indent >= 6) {
            out += std::string(line) + "\n";
        } else {
            // Lines of text in a row at one indent are one paragraph.
            std::string paragraph(line.substr(indent));
            for (; i + 1 < lines.size() && indent_of(lines[i + 1]) == indent && indent < lines[i + 1].size() &&
                   !is_section(lines[i + 1]) &&
                   split_entry(lines[i + 1]).term.empty();
                 ++i) {
                paragraph += ' ';
                paragraph += lines[i + 1].substr(indent);
            }
            fill(out, std::string(indent, ' '), paragraph, indent, columns);
        }
    }
    return out;
}

}  // namespace platform
