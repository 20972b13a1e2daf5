// Boxes of text the window draws over its picture for people: the opening
// hint, the help, short notices. They exist only in the window; pages,
// screenshots, frame hashes and recordings never see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"

namespace platform {

struct OverlayImage {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // width * height, premultiplied by nothing: plain ARGB
};

// The text's lines ('\n' separated), each longer one broken between words
// so that no line is wider than `columns` characters.
std::vector<std::string> wrap_lines(const std::string& text, std::size_t columns);

// The F10 box: a heading, the program's keys, then the window's own, each
// table as keys in one column with what they do beside them (wrapped under
// their own column), in lines of at most `columns` (8 or more) characters.
// --help lists the same tables, with their details.
std::vector<std::string> help_box_lines(const std::string& program_name, KeyTable program_keys,
                                        std::size_t columns);

// A translucent dark box with the lines in the 8 x 16 console font, the
// first line brighter (a heading), with a margin of half a character.
OverlayImage render_overlay(const std::vector<std::string>& lines);

}  // namespace platform
