// The keys a table row names, for on-screen keys: the names people read
// in the table, the make codes the program reads.
#include "platform/run/key_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "talpin/talpin.h"

namespace {

// Writes each key as its name, a colon, the scan code in decimal and a space, in the order
// keys_on_row gives them, so one string comparison checks names, codes, order and count. A row
// without keys gives an empty string.
std::string named(const platform::KeyHelp& row) {
    std::string text;
    for (const platform::RowKey& key : platform::keys_on_row(row))
        text += key.name + ":" + std::to_string(key.scan) + " ";
    return text;
}

TEST(KeyRows, EachRowNamesItsKeysAndTheMouseRowsNone) {
    struct Case {
        platform::KeyHelp row;
        const char* keys;
    };
    // Codes are decimal here: Left's 75 is 0x4B. Alternatives in parentheses add no keys.
    const Case cases[] = {
        {{"Left / Right (keypad 4 / 6)", ""}, "Left:75 Right:77 "},
        {{"PgUp / PgDn (keypad 9 / 3)", ""}, "PgUp:73 PgDn:81 "},
        {{"Keypad + / - (or = / -)", ""}, "KpPlus:78 KpMinus:74 "},
        {{"F1", ""}, "F1:59 "},
        {{"w", ""}, "w:17 "},
        {{"Mouse left / right", ""}, ""},
        {{"Left button + mouse", ""}, ""},
        {{"Any key", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(named(c.row), c.keys) << c.row.keys;
}

TEST(KeyRows, EveryProgramsTableGivesF1AndEscAsButtons) {
    brenna::Brenna brenna;
    dorvex::Dorvex dorvex;
    talpin::Talpin talpin;
    // The casts give the braced list one element type; three unrelated pointer types would not
    // deduce.
    for (const platform::Program* program : {static_cast<const platform::Program*>(&brenna),
                                             static_cast<const platform::Program*>(&dorvex),
                                             static_cast<const platform::Program*>(&talpin)}) {
        // Rows are joined, so either key may stand on any row.
        std::string all;
        for (const platform::KeyHelp& row : program->controls()) all += named(row);
        EXPECT_NE(all.find("F1:59 "), std::string::npos) << program->name();
        // The closing space ends the number: without it, Esc:1 would also match Esc:10.
        EXPECT_NE(all.find("Esc:1 "), std::string::npos) << program->name();
    }
}

}  // namespace
