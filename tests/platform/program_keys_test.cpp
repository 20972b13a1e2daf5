// Each program's keys are one table: --help (and so its man page) and the
// window's F10 box are both made from it, each laid out for where it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "platform/run/options.h"
#include "platform/run.h"
#include "platform/window/overlay.h"
#include "platform/window/xray_view.h"
#include "platform/run/window_keys.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

// --help as the runner answers it.
std::string help_of(const platform::Program& program) {
    const char* args[] = {program.name(), "--help"};
    return platform::parse_options(2, args, program.name(), platform::with_program_keys({}, program)).message;
}

// Text as single-spaced words, so that the box's padding, its colons and
// its wrapping read on as one line.
std::string words_of(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), ':', ' ');
    std::istringstream in{spaced};
    std::string words;
    for (std::string word; in >> word;) words += word + " ";
    return words;
}

std::string words_of(const std::vector<std::string>& lines) {
    std::string words;
    for (const std::string& line : lines) words += words_of(line);
    return words;
}

TEST(ProgramKeys, HelpAndTheWindowsBoxListEveryEntryOfTheOneTable) {
    std::vector<std::unique_ptr<platform::Program>> programs;
    programs.push_back(std::make_unique<brenna::Brenna>());
    programs.push_back(std::make_unique<quillo::Quillo>());
    programs.push_back(std::make_unique<dorvex::Dorvex>());
    programs.push_back(std::make_unique<talpin::Talpin>());
    for (const auto& program : programs) {
        SCOPED_TRACE(program->name());
        ASSERT_FALSE(program->controls().empty());
        const std::string help = help_of(*program);
        EXPECT_NE(words_of(help).find(words_of(std::string("Keys: ") + program->first_step())), std::string::npos)
            << "--help opens the keys with the window's first hint";
        // The box of a window at 800 pixels, and of one shrunk to 30 columns.
        for (std::size_t columns : {std::size_t{96}, std::size_t{30}}) {
            SCOPED_TRACE(columns);
            const std::vector<std::string> box = platform::help_box_lines(program->name(), program->controls(), columns);
            for (const std::string& line : box) EXPECT_LE(line.size(), columns) << line;
            const std::string box_words = words_of(box);
            for (platform::KeyTable table : {program->controls(), platform::KeyTable(platform::window_key_table)}) {
                for (const platform::KeyHelp& key : table) {
                    SCOPED_TRACE(key.keys);
                    EXPECT_EQ(std::string_view(key.keys).find("  "), std::string_view::npos)
                        << "two spaces end an entry's term in --help";
                    // --help aligns and wraps the entries, and runs on with "; detail".
                    std::string entry = words_of(key.keys) + words_of(platform::with_program_name(key.does, program->name()));
                    entry.pop_back();
                    EXPECT_NE(words_of(help).find(entry), std::string::npos);
                    EXPECT_NE(box_words.find(words_of(key.keys) +
                                             words_of(platform::with_program_name(key.does, program->name()))),
                              std::string::npos);
                    if (*key.detail) {
                        EXPECT_EQ(box_words.find(words_of(key.detail)), std::string::npos) << "details are --help's";
                    }
                }
            }
        }
    }
}

// The x-ray's box in the window: its keys as its table says, then a
// line a colour, each with its swatch on that line, in any width.
TEST(ProgramKeys, TheXraysBoxListsItsKeysAndASwatchForEachColour) {
    const std::vector<platform::LegendEntry> legend = {{{80, 160, 255}, "model", "the model's edges"},
                                                       {{255, 255, 0}, "horizon", "the floating horizon"}};
    for (std::size_t columns : {std::size_t{96}, std::size_t{30}}) {
        SCOPED_TRACE(columns);
        const platform::XrayHelp box = platform::xray_help_box(platform::xray_key_table, legend, columns);
        for (const std::string& line : box.lines) EXPECT_LE(line.size(), columns) << line;
        for (const platform::KeyHelp& key : platform::xray_key_table)
            EXPECT_NE(words_of(box.lines).find(words_of(key.keys) + words_of(key.does)), std::string::npos) << key.keys;
        ASSERT_EQ(box.swatches.size(), legend.size());
        for (std::size_t i = 0; i < legend.size(); ++i) {
            ASSERT_LT(box.swatches[i].row, box.lines.size());
            EXPECT_NE(box.lines[box.swatches[i].row].find(legend[i].name), std::string::npos);
            EXPECT_EQ(box.swatches[i].rgb[0], legend[i].rgb[0]);
        }
    }
}

}  // namespace
