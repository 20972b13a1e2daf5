// Test helper: writes a page with the DAC as an 8-bit indexed PNG, so a
// person can look at what a test drew.
#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace brenna_test {

// The visible page (or `page`) of the machine, through its DAC. Returns
// false when the file could not be written.
bool write_page_png(const platform::Machine& machine, int page, const std::string& path);

}  // namespace brenna_test
