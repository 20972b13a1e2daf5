// How --help's text is laid out for a person: wrapped to the terminal at
// word boundaries, each section's entries in two aligned columns. The text
// is written unwrapped, one entry a line, and laid out only when printed;
// the man pages are made from it unwrapped (tools/manpage runs --help with
// a wide COLUMNS), so nothing is lost to the layout.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The width --help wraps to: $COLUMNS when it is a number, else the
// terminal's width when standard output is one, else 80; never below 40.
int help_columns();

// text's layout: a section is an unindented line ending in ':'; an entry
// is "  TERM  TEXT" (two spaces end the term); a line of text is indented
// by two and an example by six. Entries are aligned within their section
// (a term too long for the column has its text on the next line), entries
// and text are wrapped to columns with their indent kept, examples and
// words longer than a line are left whole. The first line (what the program
// is) wraps with an indent of two.
std::string lay_out_help(std::string_view text, int columns);

}  // namespace platform
