// A run saved after frame K and loaded again goes on exactly as the run
// straight through: the same frame hashes from K + 1 on, the same
// screenshots, a recording of the loaded run that verifies only with that
// state. Each program is saved at a few frames, one of them while a key or
// button is held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bad_input/run_program.h"
#include "support/test_names.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t last_frame = 160;

std::string executable(const std::string& program) {
    if (program == "brenna") return BRENNA_EXE;
    if (program == "quillo") return QUILLO_EXE;
    if (program == "dorvex") return DORVEX_EXE;
    return TALPIN_EXE;
}

// The palette shown at once, then a key (dorvex: the left button, which
// climbs) held from frame 80 to 120, with mouse motion before, during and after.
std::string script_for(const std::string& program) {
    if (program == "dorvex")
        return "1 down F1\n2 up F1\n10 mouse 40 -60\n80 button left down\n85 mouse 0 -120\n"
               "100 mouse 7 -30\n121 button left up\n130 mouse -50 5\n";
    return "1 down F1\n2 up F1\n3 down F1\n4 up F1\n30 mouse 12 -7\n80 down Left\n100 mouse -9 3\n"
           "121 up Left\n130 mouse 20 0\n";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The "#@ frame K HASH" lines of a recording, by frame.
std::map<uint64_t, std::string> frame_hashes(const fs::path& recording) {
    std::map<uint64_t, std::string> hashes;
    std::istringstream lines(read_file(recording));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string mark, kind, hash;
        uint64_t frame = 0;
        if (words >> mark >> kind >> frame >> hash && mark == "#@" && kind == "frame") hashes[frame] = hash;
    }
    return hashes;
}

// The run's folder; its standard output and error go beside it.
fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fs::path(WORK_DIR) / name / "run";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    return folder;
}

bad_input::Outcome run(const std::string& program, const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "--headless");
    return bad_input::run_program(executable(program), args, folder.string());
}

struct Case {
    const char* program;
    uint64_t save_at;
    const char* moment;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.program << " at " << c.save_at; }

class SaveAndLoad : public ::testing::TestWithParam<Case> {};

TEST_P(SaveAndLoad, GoesOnAsTheRunStraightThrough) {
    const Case& c = GetParam();
    const fs::path folder = fresh_folder(std::string(c.program) + "-" + std::to_string(c.save_at));
    std::ofstream(folder / "s.txt") << script_for(c.program);
    const std::string k = std::to_string(c.save_at), last = std::to_string(last_frame);

    const bad_input::Outcome straight = run(c.program, folder, {"--frames", last, "--input", "s.txt", "--record",
                                                                "a.rec", "--screenshot", "last:a.png"});
    ASSERT_EQ(straight.status, 0) << straight.err;
    const bad_input::Outcome saved =
        run(c.program, folder, {"--frames", k, "--input", "s.txt", "--save-state", k + ":k.state"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const bad_input::Outcome loaded =
        run(c.program, folder, {"--frames", last, "--input", "s.txt", "--load-state", "k.state", "--record", "b.rec",
                                "--screenshot", "last:b.png"});
    ASSERT_EQ(loaded.status, 0) << loaded.err;

    const std::map<uint64_t, std::string> expected = frame_hashes(folder / "a.rec"), got = frame_hashes(folder / "b.rec");
    ASSERT_EQ(got.size(), last_frame - c.save_at);
    EXPECT_EQ(got.begin()->first, c.save_at + 1) << "frame numbers go on from the state's frame";
    for (const auto& [frame, hash] : got) ASSERT_EQ(hash, expected.at(frame)) << "frame " << frame;
    EXPECT_TRUE(read_file(folder / "b.png") == read_file(folder / "a.png")) << "the last screenshot";

    // The loaded run's recording replays from that state, and only from it.
    const bad_input::Outcome verified = run(c.program, folder, {"--verify", "b.rec", "--load-state", "k.state"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "verified " + std::to_string(last_frame - c.save_at) + " frames\n");
    const bad_input::Outcome without = run(c.program, folder, {"--verify", "b.rec"});
    EXPECT_EQ(without.status, 2);
    EXPECT_NE(without.err.find("b.rec goes on from save state "), std::string::npos) << without.err;
}

const Case cases[] = {
    {"brenna", 40, "before the key"},  {"brenna", 100, "inside the held key"},
    {"quillo", 100, "inside the held key"}, {"quillo", 150, "after the key"},
    {"dorvex", 3, "as the palette comes"}, {"dorvex", 100, "inside the held button"},
    {"talpin", 100, "inside the held key"}, {"talpin", 121, "at the key's release"},
};

INSTANTIATE_TEST_SUITE_P(Programs, SaveAndLoad, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return test_support::test_name(::testing::PrintToString(info.param));
                         });

// States that are whole but not the one asked for: one line, status 2, and
// nothing drawn or written.
TEST(StateRefused, AnotherProgramsStateAndAnotherStateForARecording) {
    const fs::path folder = fresh_folder("refused");
    std::ofstream(folder / "s.txt") << script_for("quillo");
    ASSERT_EQ(run("quillo", folder, {"--frames", "20", "--input", "s.txt", "--save-state", "10:q10.state",
                                     "--save-state", "12:q12.state"}).status, 0);
    ASSERT_EQ(run("quillo", folder, {"--frames", "20", "--load-state", "q10.state", "--record", "r.rec"}).status, 0);

    const bad_input::Outcome foreign = run("brenna", folder, {"--load-state", "q10.state", "--screenshot", "1:x.png"});
    EXPECT_EQ(foreign.status, 2);
    EXPECT_EQ(foreign.err, "brenna: q10.state: a save state of quillo, not of brenna\n");
    const bad_input::Outcome other = run("quillo", folder, {"--verify", "r.rec", "--load-state", "q12.state"});
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("--load-state q12.state is save state "), std::string::npos) << other.err;
    EXPECT_NE(other.err.find("but r.rec goes on from save state "), std::string::npos) << other.err;
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

}  // namespace
