/*
 * Turns the key column of one help row into key names with their scan codes, by cutting the text
 * into words and keeping those that key_by_name knows.
 */
#include "platform/run/key_rows.h"

#include <optional>

#include "platform/machine/keys.h"

namespace platform {

std::vector<RowKey> keys_on_row(const KeyHelp& row) {
    std::vector<RowKey> keys;
    std::string text = row.keys;
    // "ouse" matches both "Mouse" and "mouse"; such a row gives an empty list.
    if (text.find("ouse") != std::string::npos || text.find("button") != std::string::npos) return keys;
    std::size_t open = text.find(" (");
    if (open != std::string::npos) text.erase(open);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t gap = text.find_first_of(" /", at);
        std::string word = text.substr(at, gap == std::string::npos ? std::string::npos : gap - at);
        at = gap == std::string::npos ? text.size() : gap + 1;
        if (word == "+") word = "KpPlus";
        if (word == "-") word = "KpMinus";
        std::optional<KeyCodes> key = word.empty() ? std::nullopt : key_by_name(word);
        if (key) keys.push_back({word, key->scan});
    }
    return keys;
}

}  // namespace platform
