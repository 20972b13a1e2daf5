#include "platform/run/config_file.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

namespace platform {

namespace {

constexpr int bad_usage = 2;
constexpr std::size_t longest_line = 4096;
constexpr int most_lines = 10000;

struct Entry {
    std::string name, value;
    int line = 0;
};

struct ReadConfig {
    std::vector<Entry> entries;
    std::string error;  // "FILE:LINE: what", or empty
};

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool is_option_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return name.front() != '-';
}

// The entries for this program: those before any [section] and those in
// its own section.
ReadConfig read_config(const std::string& path, const std::string& program) {
    ReadConfig read;
    std::ifstream in(path);
    if (!in) {
        read.error = path + ": cannot be opened";
        return read;
    }
    std::string section, raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        auto fail = [&](const std::string& what) {
            read.error = path + ":" + std::to_string(line) + ": " + what;
            return read;
        };
        if (line > most_lines) return fail("more than " + std::to_string(most_lines) + " lines");
        if (raw.size() > longest_line) return fail("line longer than " + std::to_string(longest_line) + " characters");
        std::string text = trimmed(raw.substr(0, raw.find('#')));
        if (text.empty()) continue;
        if (text.front() == '[') {
            if (text.back() != ']' || text.size() < 3) return fail("expected [PROGRAM], found \"" + text + "\"");
            section = trimmed(text.substr(1, text.size() - 2));
            continue;
        }
        std::size_t equals = text.find('=');
        Entry entry{trimmed(text.substr(0, equals)), equals == std::string::npos ? "" : trimmed(text.substr(equals + 1)),
                    line};
        if (!is_option_name(entry.name)) return fail("expected NAME = VALUE, found \"" + text.substr(0, 60) + "\"");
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

// A flag is set with "true" or "false"; anything else is a value.
std::vector<std::string> as_arguments(const Entry& entry) {
    if (entry.value == "true") return {"--" + entry.name};
    if (entry.value == "false") return {};
    return {"--" + entry.name, entry.value};
}

ParsedOptions parse(const std::vector<std::string>& args, const char* program_name, const ProgramHelp& help) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parse_options(static_cast<int>(argv.size()), argv.data(), program_name, help);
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
    ParsedOptions alone = parse_options(argc, argv, program_name, help);
    if (alone.exit_status >= 0) return alone;
    const RunOptions& o = alone.options;
    std::string path = o.config_path;
    bool window_run = !o.headless && o.verify_path.empty() && o.bench_frames == 0;
    if (path.empty() && window_run) {
        path = user_config_path();
        std::ifstream probe(path);
        if (!probe) return alone;  // no file of one's own: nothing to add
    }
    if (path.empty()) return alone;

    ReadConfig read = read_config(path, program_name);
    auto refuse = [&](const std::string& what) {
        ParsedOptions refused;
        refused.exit_status = bad_usage;
        refused.message = std::string(program_name) + ": " + what;
        return refused;
    };
    if (!read.error.empty()) return refuse(read.error);

    std::set<std::string> named = named_on_command_line(argc, argv);
    std::vector<std::string> merged = {argv[0] ? argv[0] : program_name};
    for (const Entry& entry : read.entries) {
        if (named.count(entry.name) > 0) continue;  // the command line wins
        std::vector<std::string> args = as_arguments(entry);
        // Each entry on its own first, so that a bad one is named by line.
        std::vector<std::string> alone_args = {merged[0]};
        alone_args.insert(alone_args.end(), args.begin(), args.end());
        ParsedOptions checked = parse(alone_args, program_name, help);
        if (checked.exit_status > 0) {
            std::string message = checked.message.substr(std::string(program_name).size() + 2);
            return refuse(path + ":" + std::to_string(entry.line) + ": " + message);
        }
        merged.insert(merged.end(), args.begin(), args.end());
    }
    for (int i = 1; i < argc; ++i) merged.push_back(argv[i]);
    return parse(merged, program_name, help);
}

}  // namespace platform
