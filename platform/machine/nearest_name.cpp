// Optimal string alignment distance: Levenshtein's three edits and the swap
// of two neighbouring characters, the commonest typing slip.
#include "platform/machine/nearest_name.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int edits_allowed(std::size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

// A prefix counts only from three characters up and only when shorter than the known name, which
// also keeps known[i] in range.
bool begins(std::string_view known, std::string_view typed) {
    if (typed.size() < 3 || typed.size() >= known.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (lower(known[i]) != lower(typed[i])) return false;
    return true;
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    // Three rows: the one before last (for swaps), the last, this one.
    std::vector<int> before(m + 1), last(m + 1), row(m + 1);
    // Row zero: from an empty prefix of a, reaching j characters of b takes j inserts.
    for (std::size_t j = 0; j <= m; ++j) last[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
            // The swap case: for "ab" against "ba" the three plain edits give 2, while before[0] +
            // 1 gives 1.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying. The stale one left in row is wholly overwritten next
        // pass, and the newest is in last, so an empty a yields m.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[m];
}

std::string nearest_name(std::string_view typed, std::span<const std::string_view> known) {
    std::string_view best;
    // Starting one above the limit lets the strict comparison below both accept a name exactly at
    // the limit and keep the earlier of two ties.
    int best_edits = edits_allowed(typed.size()) + 1;
    for (std::string_view name : known) {
        // By plain distance "--full" is 6 edits from "--fullscreen", over its limit of 2.
        const int edits = begins(name, typed) ? 1 : edit_distance(typed, name);
        if (edits < best_edits) {
            best = name;
            best_edits = edits;
        }
    }
    return std::string(best);
}

std::string did_you_mean(std::string_view typed, std::span<const std::string_view> known) {
    std::string name = nearest_name(typed, known);
    return name.empty() ? std::string() : " (did you mean " + name + "?)";
}

}  // namespace platform
