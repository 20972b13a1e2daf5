/*
 * Turns a held toggle key into a single tap. The table's key names become make codes, which the
 * constructor marks in a bit set; each input event is then checked against that set, and a second
 * set remembers which toggle keys are down.
 */
#include "platform/run/toggle_taps.h"

#include <string_view>

#include "platform/machine/keys.h"

namespace platform {

std::vector<uint8_t> toggle_keys(KeyTable table) {
    std::vector<uint8_t> scans;
    for (const KeyHelp& row : table) {
        if (!row.toggle) continue;
        std::string_view names = row.keys;
        // "F1 / w" is looked up as "F1", then as "w"; a name without a known key is skipped.
        while (!names.empty()) {
            std::size_t gap = names.find(" / ");
            std::optional<KeyCodes> key = key_by_name(names.substr(0, gap));
            if (key) scans.push_back(key->scan);
            names = gap == std::string_view::npos ? std::string_view{} : names.substr(gap + 3);
        }
    }
    return scans;
}

ToggleTaps::ToggleTaps(KeyTable table, bool raw_keys) {
    // With no key marked, every event passes through unchanged.
    if (raw_keys) return;
    for (uint8_t scan : toggle_keys(table)) toggle_[scan & 0x7F] = true;
}

ToggleTaps::Given ToggleTaps::given(const InputEvent& event) {
    Given given;
    const bool key = event.kind == InputEvent::Kind::key_down || event.kind == InputEvent::Kind::key_up;
    const uint8_t scan = event.scan & 0x7F;
    if (!key || !toggle_[scan]) {
        given.events[given.count++] = event;
        return given;
    }
    // The program already got its release with the press; this only lets the next press count.
    if (event.kind == InputEvent::Kind::key_up) {
        held_[scan] = false;
        return given;
    }
    if (held_[scan]) return given;
    held_[scan] = true;
    given.events[given.count++] = event;
    InputEvent release = event;
    release.kind = InputEvent::Kind::key_up;
    release.dos_code = 0;
    given.events[given.count++] = release;
    return given;
}

}  // namespace platform
