// Folders a run makes for its outputs (--capture DIR, --xray K:DIR and
// the folders above them that did not exist), taken back when the run
// leaves nothing in them, so that a refused or failed run leaves the
// filesystem as it found it.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace platform {

class MadeFolders {
  public:
    // As create_directories, noting every folder it makes.
    std::error_code make(const std::string& dir);
    // Removes each folder made that is empty now, deepest first.
    void take_back();

  private:
    std::vector<std::string> made_;  // the outermost first
};

}  // namespace platform
