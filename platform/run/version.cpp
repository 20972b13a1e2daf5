/*
 * Joins program name and version, adding the git description in parentheses only when there is
 * one.
 */
#include "platform/run/version.h"

namespace platform {

std::string version_line(const char* program_name) {
    std::string line = std::string(program_name) + " " + suite_version();
    const std::string git = suite_git_description();
    if (!git.empty()) line += " (git " + git + ")";
    return line;
}

}  // namespace platform
