// Checking a replay against its recording.
#include "platform/headless/verify.h"

#include "platform/machine/file_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/headless/frame_spool.h"
#include "platform/headless/headless_host.h"
#include "platform/run/picture.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/run/recording/picture_store.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/recording/replay_check.h"
#include "platform/run/session.h"
#include "platform/run/stop_signal.h"

namespace platform {

namespace {

// Replays a recording without a window and compares its frames and its end with what was recorded.
// Loading, planning and the save state check can each refuse the recording before anything runs;
// then a Session drives the machine with the checker as one of its outputs. Afterwards the first
// bad frame is reported, or else a difference at the end, with pictures when a diff folder was
// given. The status is 0 for a match, 1 for a difference and 2 for a recording or output that
// failed, while a stopped run keeps the status the session gave it.
constexpr int differs = 1;
constexpr int bad_recording = 2;
constexpr uint8_t marked = 255;  // the diff picture's red

std::string build_note(const Recording& recording) {
    if (recording.header.build.empty() || recording.header.build == build_identity()) return {};
    // The build line is told, not checked: a short excerpt of it will do,
    // shown as text whatever bytes it holds.
    std::string build = printable(recording.header.build.substr(0, 80));
    if (recording.header.build.size() > 80) build += "...";
    return " (recorded by build " + build + "; this is " + build_identity() + ")";
}

// Writes the expected, actual and difference pictures of one frame into
// the diff folder and says where they went.
void write_difference(const VerifyRequest& request, const std::string& label, const Picture* expected,
                      const Picture& actual, std::vector<std::string>& lines) {
    namespace fs = std::filesystem;
    // With an error code passed, a folder that cannot be made does not throw; the lines then carry
    // whatever write_png reports for each file.
    std::error_code ec;
    fs::create_directories(request.diff_dir, ec);
    auto path = [&](const char* what) { return (fs::path(request.diff_dir) / (label + "-" + what + ".png")).string(); };
    // The list holds pointers, so diff is declared outside the branch to live until the files are
    // written.
    std::vector<std::pair<std::string, const Picture*>> files;
    Picture diff;
    if (expected) {
        uint64_t count = 0;
        diff = difference_picture(*expected, actual, count);
        lines.push_back(std::to_string(count) + " pixels differ");
        files = {{path("expected"), expected}, {path("actual"), &actual}, {path("diff"), &diff}};
    } else {
        files = {{path("actual"), &actual}};
    }
    for (const auto& [file, picture] : files) {
        std::string error = write_png(file, *picture);
        lines.push_back(error.empty() ? "wrote " + file : error);
    }
}

void print_lines(const char* program, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("%s: %s\n", program, line.c_str());
}

// A recording made after loading a state replays only from that state.
std::string state_problem(const Recording& recording, const VerifyRequest& request) {
    const RecordingHeader& header = recording.header;
    const std::string& path = request.recording_path;
    // A recording from the program's start goes only without a state, and one from a save state
    // only with that very state.
    if (!header.from_state) {
        if (request.state == nullptr) return {};
        return path + " starts at the program's start, not from a save state, so --load-state cannot go with it";
    }
    const std::string named = "save state " + hash_text(header.state_checksum) + " (after frame " +
                              std::to_string(header.state_frame) + ")";
    if (request.state == nullptr) return path + " goes on from " + named + ": give that state with --load-state";
    // The state is matched by checksum, not by path, so a renamed or copied state file still fits.
    if (request.state->checksum != header.state_checksum)
        return "--load-state " + request.state_path + " is save state " + hash_text(request.state->checksum) +
               ", but " + path + " goes on from " + named;
    return {};
}

}  // namespace

// Sizes may differ: the result takes the larger width and the larger height, and a pixel missing
// from either picture counts as differing. For 320x200 against 320x240 that makes at least 320 *
// 40 = 12800.
Picture difference_picture(const Picture& expected, const Picture& actual, uint64_t& differing) {
    Picture diff;
    diff.width = std::max(expected.width, actual.width);
    diff.height = std::max(expected.height, actual.height);
    // Entries 0 to 127 form a dim grey ramp that ends at 127 * 3 / 4 = 95, so the marked pixels
    // stand out against it.
    for (int i = 0; i < 128; ++i)
        for (int c = 0; c < 3; ++c) diff.palette[i][c] = static_cast<uint8_t>(i * 3 / 4);
    diff.palette[marked][0] = 255;
    // Each pixel starts out marked; only those found equal are overwritten with grey below.
    diff.pixels.assign(static_cast<std::size_t>(diff.width) * static_cast<std::size_t>(diff.height), marked);
    differing = 0;
    for (int y = 0; y < diff.height; ++y)
        for (int x = 0; x < diff.width; ++x) {
            std::size_t at = static_cast<std::size_t>(y) * diff.width + x;
            bool inside = x < expected.width && y < expected.height && x < actual.width && y < actual.height;
            if (!inside) {
                ++differing;
                continue;
            }
            // Colours are compared, not indices, so the same colour held under another palette
            // index is no difference.
            const uint8_t* e = expected.palette[expected.pixels[static_cast<std::size_t>(y) * expected.width + x]];
            const uint8_t* a = actual.palette[actual.pixels[static_cast<std::size_t>(y) * actual.width + x]];
            if (e[0] != a[0] || e[1] != a[1] || e[2] != a[2]) {
                ++differing;
                continue;
            }
            // The weights add up to 1000, so the luminance is at most 255 and its half at most
            // 127: it stays within the grey ramp and never reaches the marked index. The colour
            // 200, 100, 50 gives 124, so index 62.
            int luminance = (a[0] * 299 + a[1] * 587 + a[2] * 114) / 1000;
            diff.pixels[at] = static_cast<uint8_t>(luminance / 2);
        }
    return diff;
}

// Only the path of the state is copied here. verify_recording decides by request.state whether
// there is a state to load, and uses the path just for its messages, so the caller has to set that
// pointer itself.
VerifyRequest verify_request_from(const RunOptions& options) {
    VerifyRequest request;
    request.recording_path = options.verify_path;
    request.diff_dir = options.diff_dir;
    request.screenshots = options.screenshots;
    request.outputs = output_request_from(options);
    request.state_path = options.load_state_path;
    return request;
}

int verify_recording(Machine& machine, Program& program, const VerifyRequest& request) {
    const char* name = program.name();
    // A regular file is read twice, its frame lines only the second time,
    // as the replay reaches them; a stream is read once, its frame hashes
    // kept in a temporary file (in memory only when none can be made).
    struct stat st {};
    // The path "-" is ruled out before stat, so standard input counts as a stream even when a file
    // of that name exists.
    const bool reread = request.recording_path != "-" && stat(request.recording_path.c_str(), &st) == 0 &&
                        S_ISREG(st.st_mode);
    FrameSpool spool;
    const bool spooled = !reread && spool.open();
    // While spooling, each frame's hash goes to the file as its line is read. Otherwise the second
    // argument tells the loader whether to keep the frames: yes for a stream, no for a file that
    // will be read again.
    ParsedRecording parsed = spooled ? load_recording(request.recording_path,
                                                      [&](const FrameHash& frame) { spool.add(frame.hash); })
                                     : load_recording(request.recording_path, !reread);
    if (parsed.error.empty() && spooled) {
        std::string error = spool.finish();
        if (!error.empty()) {
            std::fprintf(stderr, "%s: cannot keep the frame hashes of %s for the replay: %s\n", name,
                         stream_name(request.recording_path).c_str(), error.c_str());
            return bad_recording;
        }
    }
    if (!parsed.error.empty()) {
        // A stop signal can be what cut the reading short, so it is looked at before the parse
        // error is blamed on the recording.
        if (caught_stop_signal() != 0)
            return stopped_while(name, "reading the recording " + stream_name(request.recording_path));
        std::fprintf(stderr, "%s: %s\n", name, parsed.error.c_str());
        // An unproven recording gives status 1, as a replay that differs does; other load errors
        // give 2.
        return parsed.unproven ? differs : bad_recording;
    }
    const Recording& recording = parsed.recording;
    ReplayPlan plan;
    std::string refused = plan_replay(recording, name, request.recording_path, plan);
    if (!refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, refused.c_str());
        return bad_recording;
    }
    if (refused = state_problem(recording, request); !refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, refused.c_str());
        return bad_recording;
    }
    RunOptions options = plan.options;
    options.screenshots = request.screenshots;
    // Set from the recording's plan before the program runs, so that the replay meets the VBE
    // version the plan calls for.
    machine.set_vbe_version(options.vbe_version, options.vbe_present);

    FrameOutputs outputs;
    OutputRequest output_request = request.outputs;
    // The recording's refresh rate replaces the one in the request, as the replay runs at the
    // recorded rate.
    output_request.refresh_hz = recording.header.refresh_hz;
    std::string error = outputs.open(output_request, recording.header);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return bad_recording;
    }
    HeadlessHost host(options, recording.events);
    std::string pictures = pictures_path_for(request.recording_path);
    // Kept pictures matter only for the diff folder; without one the checker gets an empty list of
    // picture frames.
    bool have_pictures = !request.diff_dir.empty() && std::filesystem::exists(pictures);
    // The checker finds the expected hashes in one of three places: the file read again, the
    // spool, or the recording in memory when both of those arguments are empty. The spool is
    // passed as a pointer and is declared earlier, so it outlives the checker.
    ReplayChecker checker(recording, plan.last_frame,
                          have_pictures ? stored_frames(pictures) : std::vector<uint64_t>{},
                          reread ? request.recording_path : std::string{}, spooled ? &spool : nullptr);
    Screenshots screenshots(request.screenshots);
    Session run(machine, program, host);
    run.add_output(screenshots);
    run.add_output(outputs);
    run.add_output(checker);
    int run_status = 0;
    // From a state, load_state fills in the machine and the program and hands back the last step,
    // from which the session resumes. The loop and finish are then called here, where a start from
    // the beginning leaves them to run_to_end.
    if (request.state != nullptr) {
        Step last;
        if (std::string error = load_state(*request.state, machine, program, last); !error.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", name, request.state_path.c_str(), error.c_str());
            return bad_recording;
        }
        run.resume(last);
        while (run.advance()) {
        }
        run_status = run.finish();
    } else {
        run_status = run.run_to_end();
    }
    // Checked as far as it went; the outputs were finished there.
    if (run.end().stop_signal != 0) return run_status;
    // This comes before any verdict: if the frame lines could not be read again, the comparison
    // proves nothing either way.
    if (!checker.reread_error().empty()) {
        std::fprintf(stderr, "%s: %s\n", name, checker.reread_error().c_str());
        return bad_recording;
    }
    Picture final_screen = capture_screen(machine);

    std::vector<std::string> lines;
    std::string note = build_note(recording);
    // Zero means no frame differed. A bad frame is reported ahead of any difference at the end,
    // and the function returns without looking for one.
    if (checker.first_bad() != 0) {
        uint64_t k = checker.first_bad();
        lines.push_back(checker.difference_line() + note);
        if (!request.diff_dir.empty()) {
            // The picture may come from a later frame than the first bad one. With frame 120 bad
            // and 150 the picture frame, the files are named frame-150 and a line says why.
            uint64_t shown_at = checker.picture_frame();
            Picture expected;
            std::string missing = have_pictures ? read_stored_picture(pictures, shown_at, expected)
                                                : "no pictures kept beside the recording (" + pictures + ")";
            if (shown_at != k)
                lines.push_back("frame " + std::to_string(shown_at) + " is the first after it with a kept picture");
            else if (!missing.empty())
                lines.push_back("expected picture not available: " + missing);
            // Without an expected picture only the actual one is written, and no difference is
            // counted.
            write_difference(request, "frame-" + std::to_string(shown_at), missing.empty() ? &expected : nullptr,
                             checker.actual(), lines);
        }
        print_lines(name, lines);
        return differs;
    }
    // Hashed in the way the recording's header names, since hashes of different kinds could not be
    // compared.
    uint64_t final_hash = picture_hash(final_screen, recording.header.hash);
    EndDifference end = end_difference(recording, plan, checker, run.end(), machine.shown_frames(), final_hash);
    if (!end.line.empty()) {
        lines.push_back(end.line + note);
        // The end has no expected picture to set beside it, so only the actual screen is written.
        if (end.screen_left && !request.diff_dir.empty()) write_difference(request, "end", nullptr, final_screen, lines);
        print_lines(name, lines);
        return differs;
    }
    std::printf("verified %zu frames\n", checker.checked());
    // Even when the replay matches, an output that failed during the run turns the status into 2.
    return run.errors().empty() ? 0 : bad_recording;
}

}  // namespace platform
