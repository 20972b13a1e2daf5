// The suite's version, one for the four programs: the project version of the
// build, and the git description of the tree it was built from ("" outside
// a git checkout).
#pragma once

#include <string>

namespace platform {

const char* suite_version();
const char* suite_git_description();

// "brenna 1.0.0 (git 63f5c1f)", or "brenna 1.0.0" without a git description.
std::string version_line(const char* program_name);

}  // namespace platform
