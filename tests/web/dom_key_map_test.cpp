/*
 * Checks how the position names a browser gives its keys become one-byte make codes. One table
 * compares the code for a DOM name with the scan field of the key that key_by_name finds for a
 * script name, one list of names must give 0, and one generated list must give codes that key_name
 * can turn back into a name. The tests share no state, and 0 stands for "not mapped" in both tests
 * that check for it.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/machine/keys.h"
#include "platform/page/dom_key_map.h"

namespace {

TEST(DomKeyMap, PositionsGiveTheMakeCodesOfScripts) {
    struct Case {
        const char* code;
        const char* script_name;  // the key as scripts name it
    };
    // Letters by position (a French layout's KeyQ is still 'q' here), the
    // top row, function keys, the cursor block, and the keypad without
    // Num Lock, which is the cursor block too.
    const Case cases[] = {
        {"KeyA", "a"},         {"KeyQ", "q"},          {"KeyZ", "z"},        {"KeyM", "m"},
        {"Digit1", "1"},       {"Digit9", "9"},        {"Digit0", "0"},      {"F1", "F1"},
        {"F10", "F10"},        {"Escape", "Esc"},      {"Enter", "Enter"},   {"NumpadEnter", "Enter"},
        {"Space", "Space"},    {"ArrowUp", "Up"},      {"ArrowLeft", "Left"}, {"PageUp", "PgUp"},
        {"PageDown", "PgDn"},  {"Home", "Home"},       {"End", "End"},       {"NumpadAdd", "KpPlus"},
        {"NumpadSubtract", "KpMinus"}, {"Numpad4", "Left"}, {"Numpad6", "Right"}, {"Numpad8", "Up"},
        {"Numpad2", "Down"},   {"Numpad7", "Home"},    {"Numpad1", "End"},   {"Numpad9", "PgUp"},
        {"Numpad3", "PgDn"},   {"Insert", "Insert"},   {"Delete", "Delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto expected = platform::key_by_name(c.script_name);
        // This has to stop the test, because the next line dereferences the optional.
        ASSERT_TRUE(expected.has_value());
        // The mapping is many to one: "Numpad4" and "ArrowLeft" must both give the scan of "Left".
        EXPECT_EQ(platform::set1_make_code_for_dom(c.code), expected->scan);
    }
}

TEST(DomKeyMap, KeysThePageKeepsOrTheMachineLacksAreNotMapped) {
    // Besides whole keys, these are near misses of the accepted patterns: a wrong case ("Keya"), a
    // character too many ("KeyAA", "Digit10", "F9x"), a missing last part ("F") and a number out
    // of range ("F0").
    for (const char* code : {"F11", "F12", "F9x", "F0", "F", "Key", "Keya", "KeyAA", "Digit", "Digit10", "Pause",
                             "MetaLeft", "ContextMenu", "", "Unidentified", "IntlBackslash"})
        EXPECT_EQ(platform::set1_make_code_for_dom(code), 0) << code;
}

// Everything the page delivers can be written into a recording.
TEST(DomKeyMap, EveryMappedKeyHasAScriptName) {
    std::vector<std::string> codes = {"Escape", "Enter", "NumpadEnter", "Space", "Tab", "Backspace", "ShiftLeft",
                                      "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
                                      "Numpad0", "NumpadDecimal"};
    for (char c = 'A'; c <= 'Z'; ++c) codes.push_back(std::string("Key") + c);
    for (char c = '0'; c <= '9'; ++c) codes.push_back(std::string("Digit") + c);
    // Ends at 10 because F11 and F12 must stay unmapped, as the test above demands.
    for (int n = 1; n <= 10; ++n) codes.push_back(std::string("F").append(std::to_string(n)));
    for (const std::string& code : codes) {
        uint8_t scan = platform::set1_make_code_for_dom(code);
        EXPECT_NE(scan, 0) << code;
        EXPECT_FALSE(platform::key_name(scan, false).empty()) << code;
    }
}

}  // namespace
