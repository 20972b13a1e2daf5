/*
 * Notes which folders of a path are missing before creating them, so that taking back leaves alone
 * those that already stood.
 */
#include "platform/run/recording/made_folders.h"

#include <filesystem>

namespace platform {

std::error_code MadeFolders::make(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> missing;
    // With only a there, a/b/c notes a/b, then a/b/c.
    for (fs::path p = fs::path(dir).lexically_normal(); !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        missing.insert(missing.begin(), p.string());
        if (p == p.parent_path()) break;
    }
    fs::create_directories(dir, ec);
    // Folders made before a failure part way are noted too.
    for (const std::string& folder : missing)
        if (fs::is_directory(fs::symlink_status(folder))) made_.push_back(folder);
    return ec;
}

void MadeFolders::take_back() {
    std::error_code ec;
    // Removing a child can leave its parent empty in turn.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
        if (std::filesystem::is_empty(*folder, ec) && !ec) std::filesystem::remove(*folder, ec);
    made_.clear();
}

}  // namespace platform
