// Names for the cases of parameterised tests: ctest lists every case by the
// name its generator gives and by what PrintTo prints, so both must be
// readable and the same in every build (never the raw bytes of a struct).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace test_support {

// A case's description as a test name: letters and digits, words joined by
// '_' ("x1 = 796 in place" -> "x1_796_in_place").
inline std::string test_name(std::string_view description) {
    std::string name;
    bool gap = false;
    for (unsigned char c : description) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "empty" : name;
}

}  // namespace test_support
