// The known name nearest to a mistyped one, for the "did you mean ...?" of
// an unknown option, config entry, key or program. Used when a name is
// refused, never on a run's path.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

// Edits (insert, delete, replace one character, or swap two neighbours)
// that turn one into the other; letters compare without case.
int edit_distance(std::string_view a, std::string_view b);

// The name in known with the fewest edits from typed, when it is close
// enough to be what was meant (at most 1 edit for a name of up to 4
// characters, 2 up to 8, 3 beyond), else "". A typed name that begins a
// known one ("--full" for "--fullscreen") counts as near. The first of
// equally near names wins.
std::string nearest_name(std::string_view typed, std::span<const std::string_view> known);

// " (did you mean NAME?)" when a name is near, else "".
std::string did_you_mean(std::string_view typed, std::span<const std::string_view> known);

}  // namespace platform
