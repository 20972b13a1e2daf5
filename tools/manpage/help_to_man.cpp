// Writes a program's man page from its own --help and --version, so that the
// two cannot drift apart.
//   help_to_man PROGRAM SECTION OUT [SEE_ALSO...]
// (SEE_ALSO: the pages to name at the end, as "NAME(SECTION)".)
// The help text's layout: "NAME: summary; more", "Usage: ...", then
// sections, each an unindented line ending in ':', made of entries
// ("  TERM  TEXT", two spaces or more between), lines of text (indented by
// two) and example commands (indented by six). --help is asked for
// unwrapped (a wide COLUMNS), one entry a line; groff wraps the page.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the command through the shell and collects its standard output. A pipe that cannot open and
// a non-zero exit both give an empty string, dropping any partial output, so main needs only one
// test for failure.
std::string output_of(const std::string& command) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (pclose(pipe) != 0) text.clear();
    return text;
}

// Single quotes keep the shell from interpreting anything in the path. A quote inside it closes
// the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Text safe for roff: backslashes escaped, no line starting with a control character.
std::string roff(const std::string& text, bool minus_signs = false) {
    std::string out;
    // Only the first character is examined, so callers pass one line at a time. The zero-width \&
    // keeps groff from reading ".geo" as a request.
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out = "\\&";
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-' && minus_signs) out += "\\-";
        else out += c;
    }
    return out;
}

// Converts ASCII letters only; other bytes, such as those of UTF-8 characters, pass through
// unchanged.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Gives npos for a line that is empty or all spaces, which Page::line uses to skip it.
std::size_t indent_of(const std::string& line) { return line.find_first_not_of(' '); }

// What the page last wrote, which decides whether the next line continues it or needs new macros.
enum class Kind { none, entry, text, example };

class Page {
  public:
    explicit Page(std::ostream& out) : out_(out) {}

    void section(const std::string& title) {
        close_example();
        last_ = Kind::none;
        const bool spaced = title.find(' ') != std::string::npos;
        out_ << ".SH " << (spaced ? "\"" : "") << upper(title) << (spaced ? "\"" : "") << "\n";
        last_ = Kind::none;
    }
    // The order of the tests matters: a wrapped line of an entry is recognised before the gap
    // test, so two spaces inside it do not start a new entry.
    void line(const std::string& raw) {
        const std::size_t indent = indent_of(raw);
        if (indent == std::string::npos) return;
        const std::string body = raw.substr(indent);
        const std::size_t gap = body.find("  ");
        if (indent >= 6) {
            // Opened once per run of example lines; .nf keeps their line breaks, and close_example
            // must undo both .nf and .RS before other output.
            if (last_ != Kind::example) out_ << ".PP\n.RS\n.nf\n";
            out_ << roff(body, true) << "\n";
            last_ = Kind::example;
        } else if (indent >= 3 && last_ == Kind::entry) {
            out_ << roff(body) << "\n";  // an entry's text, wrapped
        } else if (gap != std::string::npos) {
            close_example();
            // The term may contain single spaces: in "  --frames N  Stop" the gap is at 10 in the
            // body, giving the term "--frames N" and the text "Stop".
            const std::size_t text = body.find_first_not_of(' ', gap);
            out_ << ".TP\n.B " << roff(body.substr(0, gap), true) << "\n" << roff(body.substr(text)) << "\n";
            last_ = Kind::entry;
        } else {
            close_example();
            // Adjacent text lines share one paragraph, which groff refills.
            if (last_ != Kind::text) out_ << ".PP\n";
            out_ << roff(body) << "\n";
            last_ = Kind::text;
        }
    }
    // Needed after the last line, since help ending in an example would otherwise leave the
    // following sections indented and unfilled.
    void finish() { close_example(); }

  private:
    void close_example() {
        if (last_ != Kind::example) return;
        out_ << ".fi\n.RE\n";
        last_ = Kind::none;
    }
    // Held by reference, so the stream must outlive the page; main also writes to it directly
    // before and after.
    std::ostream& out_;
    Kind last_ = Kind::none;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: help_to_man PROGRAM SECTION OUT [SEE_ALSO...]\n");
        return 2;
    }
    const std::string program = argv[1], section = argv[2];
    const std::string help = output_of("COLUMNS=100000 " + quoted(program) + " --help");
    std::string version = output_of(quoted(program) + " --version");
    if (help.empty() || version.empty()) {
        std::fprintf(stderr, "help_to_man: %s gave no --help or --version\n", program.c_str());
        return 1;
    }
    version = version.substr(0, version.find('\n'));
    std::istringstream lines(help);
    std::string first, usage;
    std::getline(lines, first);
    std::getline(lines, usage);
    // For "foo: draws lines; more" the name is "foo", the summary "draws lines" and the
    // description "draws lines; more". Without a colon the whole line is the name and the
    // description is empty.
    const std::size_t colon = first.find(": ");
    const std::string name = first.substr(0, colon);
    const std::string description = colon == std::string::npos ? "" : first.substr(colon + 2);
    const std::string summary = description.substr(0, description.find(';'));

    std::ostringstream page;
    page << ".TH " << upper(name) << " " << section << " \"\" \"" << roff(version) << "\" \"vesa_suite\"\n"
         << ".SH NAME\n" << roff(name) << " \\- " << roff(summary) << "\n"
         << ".SH SYNOPSIS\n.B " << roff(name) << "\n" << roff(usage.substr(usage.find(name) + name.size() + 1))
         << "\n.SH DESCRIPTION\n" << roff(description) << ".\n";
    Page out(page);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are dropped without resetting the page's state, so examples separated by one
        // stay in a single block. This also makes line[0] and line.back() valid below.
        if (line.empty()) continue;
        if (line[0] != ' ' && line.back() == ':') out.section(line.substr(0, line.size() - 1));
        else out.line(line);
    }
    out.finish();
    if (argc > 4) {
        page << ".SH \"SEE ALSO\"\n";
        for (int i = 4; i < argc; ++i) {
            const std::string see = argv[i];
            const std::size_t paren = see.find('(');
            // .BR alternates bold and roman, so "foo(6)" followed by another page becomes ".BR foo
            // (6),", with the comma in roman.
            const char* comma = i + 1 < argc ? "," : "";
            if (paren == std::string::npos) page << ".BR " << roff(see) << " " << comma << "\n";
            else page << ".BR " << roff(see.substr(0, paren)) << " " << roff(see.substr(paren)) << comma << "\n";
        }
    }
    page << ".SH VERSION\n" << roff(version) << "\n";

    std::ofstream file(argv[3], std::ios::binary);
    file << page.str();
    // Closing flushes the buffer, so a late write error shows up in the test below.
    file.close();
    if (!file) {
        std::fprintf(stderr, "help_to_man: %s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
