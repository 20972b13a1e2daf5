// The platform's command line fed arbitrary arguments (the input split at
// each zero byte or newline into at most 24 arguments).
//
// What must hold:
// - the parse never throws;
// - it either runs (status -1), answers --help (status 0, a message), or
//   refuses (status 2) with one line that starts with the program's name;
// - an accepted command line holds values inside their documented ranges:
//   frames 0 (no limit) or 1 to 10^12, refresh 1-1000 Hz, scale 0-16, mouse
//   scale 0.01-100, screenshots at a frame from 1 (or the last) with a
//   path.
#include <string>
#include <vector>

#include "platform/run/options.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* program = "quillo";

std::vector<std::string> split_arguments(const uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1, program);
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 24; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' || c == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty() && words.size() < 24) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = split_arguments(data, size);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    platform::ParsedOptions parsed;
    try {
        parsed = platform::parse_options(static_cast<int>(words.size()), argv.data(), program);
    } catch (...) {
        FUZZ_CHECK(false, "parse_options threw");
    }
    FUZZ_CHECK(parsed.exit_status == -1 || parsed.exit_status == 0 || parsed.exit_status == 2,
               "an undocumented exit status " + std::to_string(parsed.exit_status));
    if (parsed.exit_status == 0) {
        FUZZ_CHECK(!parsed.message.empty(), "--help printed nothing");
        return 0;
    }
    if (parsed.exit_status == 2) {
        FUZZ_CHECK(parsed.message.find('\n') == std::string::npos, "the refusal is not one line");
        FUZZ_CHECK(parsed.message.rfind(std::string(program) + ": ", 0) == 0,
                   "the refusal does not start with the program's name");
        FUZZ_CHECK(parsed.message.size() > std::string(program).size() + 2, "the refusal says nothing");
        return 0;
    }
    const platform::RunOptions& o = parsed.options;
    FUZZ_CHECK(o.frames <= 1000000000000ull, "frames out of range");
    FUZZ_CHECK(o.refresh_hz >= 1 && o.refresh_hz <= 1000, "refresh out of range");
    FUZZ_CHECK(o.scale >= 0 && o.scale <= 16, "scale out of range");
    FUZZ_CHECK(o.mouse_scale >= 0.01 && o.mouse_scale <= 100.0, "mouse scale out of range");
    for (const platform::ScreenshotRequest& s : o.screenshots)
        FUZZ_CHECK(!s.path.empty(), "a screenshot without a path");
    return 0;
}
