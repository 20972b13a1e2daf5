// Boxes of text the window draws over its picture for people: the opening
// hint, the help, short notices. They exist only in the window; pages,
// screenshots, frame hashes and recordings never see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"
#include "platform/xray/xray_picture.h"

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

// A cell of a box filled with a colour: a legend's sample.
struct OverlaySwatch {
    std::size_t row = 0, column = 0;  // the cell, in characters
    uint8_t rgb[3] = {};
};

// The x-ray's box: its keys, then a legend of the colours (each line a
// swatch, the name and what it marks), in lines of at most `columns`.
struct XrayHelp {
    std::vector<std::string> lines;
    std::vector<OverlaySwatch> swatches;
};
XrayHelp xray_help_box(KeyTable xray_keys, const std::vector<LegendEntry>& legend, std::size_t columns);

// A translucent dark box with the lines in the 8 x 16 console font, the
// first line brighter (a heading), with a margin of half a character, and
// the swatches given.
OverlayImage render_overlay(const std::vector<std::string>& lines, const std::vector<OverlaySwatch>& swatches = {});

}  // namespace platform
