#include "platform/run/config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/machine/file_read.h"
#include "platform/machine/nearest_name.h"

namespace platform {

namespace {

constexpr int bad_usage = 2;
constexpr std::size_t longest_line = 4096;
constexpr int most_lines = 10000;
// Far above any file of settings; a device or a file without end is cut here.
constexpr std::size_t longest_file = 1 << 20;

struct Entry {
    std::string name, value;
    int line = 0;
    bool own_section = false;  // in [PROGRAM], not before any section
};

struct ReadConfig {
    std::vector<Entry> entries;
    std::string error;  // "FILE:LINE: what", or empty
};

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

bool is_option_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return name.front() != '-';
}

// The first byte of the line that is no text (a control byte other than a
// tab or the carriage return of a CRLF line end), or npos.
std::size_t control_byte_in(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (std::size_t at = 0; at < line.size(); ++at) {
        const auto c = static_cast<unsigned char>(line[at]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return at;
    }
    return std::string_view::npos;
}

// An unknown option's message in the words of the file: "'fulscreen' is
// not a config entry (did you mean fullscreen?)" for the command line's
// "'--fulscreen' is not an option (did you mean --fullscreen?)".
std::string as_config_entry(std::string message) {
    const std::size_t not_option = message.find("' is not an option");
    if (message.rfind("'--", 0) != 0 || not_option == std::string::npos) return message;
    message.replace(not_option, std::string_view("' is not an option").size(), "' is not a config entry");
    message.erase(1, 2);
    if (std::size_t mean = message.find("(did you mean --"); mean != std::string::npos)
        message.erase(mean + std::string_view("(did you mean ").size(), 2);
    return message;
}

// The entries for this program: those before any [section] and those in
// its own section. The file is read whole through the bounded reader, so
// that a FIFO, a device or a folder is refused at once.
ReadConfig read_config(const std::string& path, const std::string& program) {
    ReadConfig read;
    const FileBytes file = read_data_file(path, longest_file);
    if (!file.error.empty()) {
        read.error = path + (file.opened ? ": cannot be read: " : ": cannot be opened: ") + file.error;
        return read;
    }
    std::string_view rest = file.bytes;
    std::string section;
    for (int line = 1; !rest.empty(); ++line) {
        const std::size_t end = rest.find('\n');
        const std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        auto fail = [&](const std::string& what) {
            read.error = path + ":" + std::to_string(line) + ": " + what;
            return read;
        };
        if (line > most_lines) return fail("more than " + std::to_string(most_lines) + " lines");
        if (raw.size() > longest_line) return fail("line longer than " + std::to_string(longest_line) + " characters");
        if (std::size_t at = control_byte_in(raw); at != std::string_view::npos)
            return fail("a control byte (" + printable(raw.substr(at, 1)) + ") in \"" + excerpt_of(raw) + "\"");
        std::string text = trimmed(raw.substr(0, raw.find('#')));
        if (text.empty()) continue;
        if (text.front() == '[') {
            if (text.back() != ']' || text.size() < 3) return fail("expected [PROGRAM], found \"" + excerpt_of(text) + "\"");
            section = trimmed(std::string_view(text).substr(1, text.size() - 2));
            // A section one slip away from this program's name was meant for it.
            const std::string_view own[] = {program};
            if (section != program && !nearest_name(section, own).empty())
                return fail("[" + excerpt_of(section) + "] names no program (did you mean [" + program + "]?)");
            continue;
        }
        std::size_t equals = text.find('=');
        Entry entry{trimmed(std::string_view(text).substr(0, equals)),
                    equals == std::string::npos ? "" : trimmed(std::string_view(text).substr(equals + 1)), line,
                    !section.empty()};
        if (!is_option_name(entry.name)) return fail("expected NAME = VALUE, found \"" + excerpt_of(text) + "\"");
        if (entry.name == "config") return fail("a config file cannot name another");
        if (section.empty() || section == program) read.entries.push_back(entry);
    }
    return read;
}

// The options the command line names ("--scale 3" or "--scale=3").
std::set<std::string> named_on_command_line(int argc, const char* const* argv) {
    std::set<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) names.insert(arg.substr(2, arg.find('=') - 2));
    }
    return names;
}

bool is_flag_value(const std::string& value) { return value == "true" || value == "false"; }

// A flag is set with "true" or "false"; anything else is a value.
std::vector<std::string> as_arguments(const Entry& entry) {
    if (entry.value == "true") return {"--" + entry.name};
    if (entry.value == "false") return {};
    return {"--" + entry.name, entry.value};
}

ParsedOptions parse(const std::vector<std::string>& args, const char* program_name, const ProgramHelp& help,
                    const OptionOrigins& origins = {}) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parse_options(static_cast<int>(argv.size()), argv.data(), program_name, help, origins);
}

// Whether there is anything at path at all: a link to nothing, or one in a
// loop, is a file the user made, to be named when it cannot be read.
bool something_at(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

std::string user_config_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') base = xdg;  // a relative one is to be ignored
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') base = std::string(home) + "/.config";
    else return {};
    return base + "/vesa_suite/config";
}

ParsedOptions parse_options_and_config(int argc, const char* const* argv, const char* program_name,
                                       const ProgramHelp& help) {
    // What the options need of each other is checked once the file's
    // entries are in: an option on the command line may need one the file gives.
    OptionOrigins values_only;
    values_only.cross_checks = false;
    ParsedOptions alone = parse_options(argc, argv, program_name, help, values_only);
    if (alone.exit_status >= 0) return alone;
    const RunOptions& o = alone.options;
    std::string path = o.config_path;
    const bool window_run = opens_window(o);
    if (path.empty() && window_run) {
        path = user_config_path();
        if (!path.empty() && !something_at(path)) path.clear();  // no file of one's own: nothing to add
    }
    if (path.empty()) return parse_options(argc, argv, program_name, help);

    ReadConfig read = read_config(path, program_name);
    auto refuse = [&](const std::string& what) {
        ParsedOptions refused;
        refused.exit_status = bad_usage;
        refused.message = std::string(program_name) + ": " + what;
        return refused;
    };
    if (!read.error.empty()) return refuse(read.error);
    auto at_line = [&](const Entry& entry) { return path + ":" + std::to_string(entry.line); };
    // A message of parse_options without the program's name.
    auto reason = [&](const ParsedOptions& checked) {
        return checked.message.substr(std::string(program_name).size() + 2);
    };

    // A name in the program's own section replaces the entries before any
    // section: the section is the more particular.
    std::set<std::string> in_own_section;
    for (const Entry& entry : read.entries)
        if (entry.own_section) in_own_section.insert(entry.name);
    const std::set<std::string> named = named_on_command_line(argc, argv);
    const std::string argv0 = argv[0] ? argv[0] : program_name;
    OptionOrigins origins;
    std::vector<std::string> merged = {argv0};
    std::map<std::string, const Entry*> earlier;  // the first entry of each name, by section
    for (const Entry& entry : read.entries) {
        // Each entry on its own first, so that a bad one is named by line.
        std::vector<std::string> args = as_arguments(entry);
        std::vector<std::string> entry_alone = {argv0};
        entry_alone.insert(entry_alone.end(), args.begin(), args.end());
        ParsedOptions checked = parse(entry_alone, program_name, help, values_only);
        if (checked.exit_status > 0) return refuse(at_line(entry) + ": " + as_config_entry(reason(checked)));
        // Given twice in one section: a second value is refused unless the
        // option takes many (--screenshot, --key).
        const std::string key = (entry.own_section ? "[]" : "") + entry.name;
        if (auto first = earlier.find(key); first != earlier.end()) {
            std::vector<std::string> both = {argv0};
            for (const Entry* e : {first->second, &entry})
                for (std::string& a : as_arguments(*e)) both.push_back(std::move(a));
            if (is_flag_value(entry.value) || is_flag_value(first->second->value) ||
                parse(both, program_name, help, values_only).exit_status > 0)
                return refuse(at_line(entry) + ": " + entry.name + " is set a second time (first on line " +
                              std::to_string(first->second->line) + ")");
        } else {
            earlier.emplace(key, &entry);
        }
        if (named.count(entry.name) > 0) continue;  // the command line wins
        if (!entry.own_section && in_own_section.count(entry.name) > 0) continue;
        if (!args.empty()) origins.config_lines.emplace(args.front(), at_line(entry));
        merged.insert(merged.end(), args.begin(), args.end());
    }
    for (int i = 1; i < argc; ++i) merged.push_back(argv[i]);
    ParsedOptions all = parse(merged, program_name, help, origins);
    all.options.config_path = path;
    return all;
}

}  // namespace platform
