// The --bench run: its option, its one line of key=value pairs, and that
// timing a program changes nothing it draws. The numbers themselves are
// never checked: nothing here fails on a time.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bench/bench_front_end.h"
#include "platform/headless/headless_host.h"
#include "platform/run/session.h"
#include "platform/run/options.h"
#include "tests/timedemo/programs.h"

namespace {

using platform::Machine;

// Puts a program name in front, so args holds only what follows it on a command line. args is
// taken by value because the insert changes it, while the refused lists below are const and stay
// as they are. No null pointer ends the array; the count passed with it is what bounds it.
platform::ParsedOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "prog");
    return platform::parse_options(static_cast<int>(args.size()), args.data(), "prog");
}

TEST(BenchOption, TakesAFrameCountAndRefusesWhatCannotGoWithIt) {
    platform::ParsedOptions ok = parse({"--bench", "120", "--input", "keys.txt"});
    // A command line that is accepted gives -1, a value no refused one gives; those below all give
    // 2.
    EXPECT_EQ(ok.exit_status, -1);
    EXPECT_EQ(ok.options.bench_frames, 120u);
    EXPECT_EQ(ok.options.input_path, "keys.txt");
    // Without the option the count stays 0, the same value the plain run further down sets to have
    // no bench.
    EXPECT_EQ(parse({}).options.bench_frames, 0u);

    // The first four have a bad or missing count. The last two have a good one, 10, so it is the
    // option beside it, --frames or --record, that gets them refused.
    const std::vector<std::vector<const char*>> refused = {
        {"--bench", "0"}, {"--bench", "-3"}, {"--bench", "ten"}, {"--bench"},
        {"--bench", "10", "--frames", "10"}, {"--bench", "10", "--record", "x.txt"},
    };
    for (const auto& args : refused) {
        platform::ParsedOptions bad = parse(args);
        EXPECT_EQ(bad.exit_status, 2) << args.size();
        EXPECT_EQ(bad.message.find('\n'), std::string::npos);
        // Searching backwards from position 0 can match only at the very front, so this asks
        // whether the message starts with the program's name.
        EXPECT_EQ(bad.message.rfind("prog: ", 0), 0u) << bad.message;
    }
}

TEST(BenchLine, NamesEveryFieldInOrder) {
    // The values show the rounding: one decimal for fps and the times, two for the ratios. 172
    // must still print as 172.0, and 1.226 goes up to 1.23. 4015.25 and 7.125 are exact in binary
    // and lie halfway, so they go to the even digit: 4015.2 and 7.12.
    platform::BenchSummary s;
    s.frames = 600;
    s.fps = 4015.25;
    s.draw_us_median = 147.84;
    s.draw_us_p99 = 226.9;
    s.show_us_median = 101.2;
    s.show_us_p99 = 172;
    s.changed_ratio = 1.694;
    s.memset_ratio = 13.35;
    s.show_ratio = 1.226;
    s.page_ratio = 7.125;
    s.show_write_ratio = 2.5;
    EXPECT_EQ(platform::bench_line("brenna", s),
              "bench brenna frames=600 fps=4015.2 draw_us_median=147.8 draw_us_p99=226.9 show_us_median=101.2 "
              "show_us_p99=172.0 changed_ratio=1.69 memset_ratio=13.35 show_ratio=1.23 page_ratio=7.12 "
              "show_write_ratio=2.50");
}

// The rank is q times the count, rounded up and at least 1, and the answer is a sample, not a mean
// of two. For {4, 1, 3, 2} at 0.5 the rank is 2, so the result is 2 and not 2.5. At 0.0 the rank
// is raised to 1, the smallest sample, and no samples at all give 0.
TEST(BenchLine, QuantilesAreNearestRank) {
    // Rank 50 of this list as it stands holds 51, so the 50 expected below also shows that
    // quantile puts the samples in order itself.
    const std::vector<double> hundred = [] {
        std::vector<double> v;
        for (int i = 100; i >= 1; --i) v.push_back(i);  // unsorted on purpose
        return v;
    }();
    struct Case {
        std::vector<double> samples;
        double q, expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0}, {{7}, 0.5, 7}, {{7}, 0.99, 7}, {{3, 1, 2}, 0.5, 2}, {{4, 1, 3, 2}, 0.5, 2},
        {hundred, 0.5, 50}, {hundred, 0.99, 99}, {hundred, 1.0, 100}, {hundred, 0.0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::quantile(c.samples, c.q), c.expected) << c.q;
}

class BenchEveryProgram : public testing::TestWithParam<const char*> {};

// Runs the program twice on separate machines, once under the bench and once plainly with the same
// flight, then compares both pages and the palette. Both machines live to the end, since their
// memory is what gets compared.
TEST_P(BenchEveryProgram, PrintsOneLineAndDrawsWhatAPlainRunDraws) {
    constexpr uint64_t frames = 20;  // two diffed frames among them
    platform::RunOptions options;
    options.headless = true;
    options.bench_frames = frames;

    Machine benched;
    timedemo_test::use_build_data(benched);
    auto program = timedemo_test::make_program(GetParam());
    testing::internal::CaptureStdout();
    // The empty last argument is the script. Without one the bench flies its own flight, which is
    // built again below for the plain run.
    int status = platform::run_bench(benched, *program, options, {});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(benched.shown_frames(), frames);

    // This has to stop the test: for empty output both find and size() - 1 give the largest
    // size_t, so the one-line check after it would pass.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    std::istringstream words(out);
    std::string word;
    words >> word;
    EXPECT_EQ(word, "bench");
    words >> word;
    EXPECT_EQ(word, GetParam());
    // The same names in the same order as in the BenchLine test; a field added to the line has to
    // be added in both.
    const char* keys[] = {"frames", "fps", "draw_us_median", "draw_us_p99", "show_us_median",
                          "show_us_p99", "changed_ratio", "memset_ratio", "show_ratio", "page_ratio",
                          "show_write_ratio"};
    for (const char* key : keys) {
        ASSERT_TRUE(words >> word) << key;
        const std::size_t equals = word.find('=');
        // Stops here because a missing '=' would make equals + 1 wrap to 0 and the whole word
        // would then pass for the value.
        ASSERT_NE(equals, std::string::npos) << word;
        EXPECT_EQ(word.substr(0, equals), key);
        const std::string value = word.substr(equals + 1);
        EXPECT_FALSE(value.empty()) << key;
        // Digits and a point only, which also rules out a minus sign, an exponent, "nan" and
        // "inf", as a division by zero would print.
        EXPECT_EQ(value.find_first_not_of("0123456789."), std::string::npos) << word;
        if (std::string(key) == "frames") {
            EXPECT_EQ(value, "20");
        }
        // Holds for the five ratio fields. A ratio small enough to print as 0.00 fails as well.
        if (std::string(key).find("ratio") != std::string::npos) {
            EXPECT_GT(std::stod(value), 0.0) << "a yardstick was not measured: " << word;
        }
    }
    EXPECT_FALSE(words >> word) << "more than the eleven fields";

    // Copied from the bench's options so that the two runs differ only in the bench count and in
    // what ends them.
    platform::RunOptions plain_options = options;
    plain_options.bench_frames = 0;
    plain_options.frames = frames;
    // The flight the bench flies when given no script.
    std::vector<platform::InputEvent> flight = platform::bench_flight(timedemo_test::make_program(GetParam())->bench_flight(), frames);
    EXPECT_FALSE(flight.empty());
    // A plain headless run that ends at the same frame, for comparison.
    platform::HeadlessHost host(plain_options, std::move(flight));
    Machine plain;
    timedemo_test::use_build_data(plain);
    auto same = timedemo_test::make_program(GetParam());
    EXPECT_EQ(platform::drive(plain, *same, host), 0);
    const std::size_t size = plain.pitch() * static_cast<std::size_t>(plain.height());
    // Both pages count, as the hidden one still holds an earlier frame and a difference there
    // would not show on the visible page.
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(0, std::memcmp(plain.page_bytes(p), benched.page_bytes(p), size)) << "page " << p;
    EXPECT_EQ(0, std::memcmp(plain.dac(), benched.dac(), 256 * 3));
}

// The bench's own flight keeps the picture moving: nearly every frame
// differs from the one two frames before, drawn on the same page.
struct PageHashes : platform::FrameSink {
    void frame_shown(Machine& machine, uint64_t) override {
        // Reads the page on show when the call comes, which is the frame just finished.
        const uint8_t* page = machine.page_bytes(machine.visible_page());
        uint64_t hash = 1469598103934665603ull;
        // Each byte is mixed in by xor and a multiplication that wraps at 64 bits, so its position
        // matters too. Equal pages give equal hashes, and equality is all the test asks, so one
        // number per frame stands in for a copy of the page.
        for (uint32_t i = 0; i < machine.pitch() * static_cast<uint32_t>(machine.height()); ++i)
            hash = (hash ^ page[i]) * 1099511628211ull;
        hashes.push_back(hash);
    }
    std::vector<uint64_t> hashes;
};

TEST_P(BenchEveryProgram, FlightChangesThePictureFrameAfterFrame) {
    constexpr uint64_t frames = 40;
    platform::RunOptions options;
    options.headless = true;
    options.frames = frames;
    platform::HeadlessHost host(options, platform::bench_flight(timedemo_test::make_program(GetParam())->bench_flight(), frames));
    Machine machine;
    timedemo_test::use_build_data(machine);
    auto program = timedemo_test::make_program(GetParam());
    PageHashes pages;
    platform::Session run(machine, *program, host);
    // The sink has to be added before the run starts, or the first frames would have no hash. It
    // is declared before the session and so outlives it.
    run.add_output(pages);
    EXPECT_EQ(run.run_to_end(), 0);
    const std::vector<uint64_t>& hashes = pages.hashes;
    // The loop below indexes up to frames - 1, so a short run must stop here.
    ASSERT_EQ(hashes.size(), frames);
    int moved = 0;
    // k runs from 10 to 39, which makes 30 comparisons; each true one adds 1. The first ten frames
    // are left out as the later side of a comparison.
    for (std::size_t k = 10; k < frames; ++k) moved += hashes[k] != hashes[k - 2];
    // Up to five of the thirty may repeat the picture.
    EXPECT_GE(moved, 25) << "of 30 frames";
}

// The lambda names each test after its program instead of by a running number.
INSTANTIATE_TEST_SUITE_P(Programs, BenchEveryProgram, testing::ValuesIn(timedemo_test::program_names),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
