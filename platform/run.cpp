// platform::run: options, the machine, the front end, and the step loop.
#include "platform/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/bench/bench_front_end.h"
#include "platform/run/config_file.h"
#include "platform/machine/file_read.h"
#include "platform/run/host_key_names.h"
#include "platform/headless/headless_host.h"
#include "platform/run/stop_signal.h"
#include "platform/run/install_dirs.h"
#include "platform/run/input_script.h"
#include "platform/run/options.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/headless/verify.h"
#include "platform/run/session.h"
#include "platform/video/video_writer.h"
#include "platform/window_module.h"
#include "platform/failure_box.h"
#include "platform/states/state_saver.h"
#include "platform/xray/xray_outputs.h"

namespace platform {

namespace {

constexpr int bad_usage = 2;

// Where data files are looked for after the current folder: the data folder
// beside the executable (the build tree), the installed data folder of the
// executable's own prefix (so an unpacked tarball works wherever it is), and
// the installed data folder this build was configured for.
std::vector<std::string> data_folders(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 ? argv0 : "", ec);
    std::vector<std::string> folders;
    for (const fs::path& folder : {exe.parent_path() / "data",
                                   (exe.parent_path() / SUITE_RELATIVE_DATA_DIR).lexically_normal(),
                                   fs::path(SUITE_INSTALLED_DATA_DIR)}) {
        if (std::find(folders.begin(), folders.end(), folder.string()) == folders.end())
            folders.push_back(folder.string());
    }
    return folders;
}

// --load-state: the state read and checked before anything is drawn; the
// run takes its seed, refresh rate and VBE version from it, and the script
// events it has already seen (those stamped up to its frame) are dropped.
std::string take_settings_from_state(const StateFile& state, RunOptions& options, std::vector<InputEvent>& script) {
    if (options.frames != 0 && options.frames <= state.frame)
        return "--frames " + std::to_string(options.frames) + " is not after frame " + std::to_string(state.frame) +
               ", where the state " + options.load_state_path + " was taken";
    options.seed = state.seed;
    options.refresh_hz = state.refresh_hz;
    options.vbe_present = state.vbe_present;
    options.vbe_version = state.vbe_version;
    std::erase_if(script, [&](const InputEvent& event) { return event.frame <= state.frame; });
    return {};
}

int run_headless(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script,
                 const StateFile* state) {
    Step last;
    if (state) {
        if (std::string error = load_state(*state, machine, program, last); !error.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", program.name(), options.load_state_path.c_str(), error.c_str());
            return bad_usage;
        }
    }
    RecordingHeader header = recording_header_for(program.name(), options, options.seed);
    if (state) {
        header.from_state = true;
        header.state_checksum = state->checksum;
        header.state_frame = state->frame;
    }
    FrameOutputs outputs;  // --record, --capture, --gif
    std::string error = outputs.open(output_request_from(options), header);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    outputs.recording().record_script(script);
    XrayOutputs xray;  // --xray
    if (error = xray.open({options.xray_frame, options.xray_dir, options.xray_every, options.xray_gif}, machine);
        !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    VideoOutput video;  // --video
    if (!options.video_path.empty()) {
        if (error = video.open(video_request_from(options)); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
            return bad_usage;
        }
    }
    Screenshots screenshots(options.screenshots);
    StateSaver saver(options.save_states, state_settings_from(options));  // --save-state
    HeadlessHost host(options, std::move(script));
    Session run(machine, program, host);
    run.add_output(screenshots);
    run.add_output(outputs);
    run.add_output(video);
    run.add_output(xray);
    run.add_output(saver);
    run.add_step_watcher(saver);
    if (!state) return run.run_to_end();
    run.resume(last);
    while (run.advance()) {
    }
    return run.finish();
}

// What --help, --bench and --verify print is the run's answer: when it
// cannot be written (a full disk, a closed pipe) the run fails with status
// 2, unless it had failed already, and says so on standard error.
int with_standard_output_written(const char* name, int status) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    if (flushed && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name,
                 error != 0 ? std::strerror(error) : "a write failed");
    return status == 0 ? bad_usage : status;
}

// Every file the run reads, besides those the options name: the config
// file and the program's data files where they are found.
void add_read_files(std::vector<NamedPath>& paths, const RunOptions& options, const Machine& machine,
                    const Program& program) {
    if (!options.config_path.empty())
        paths.push_back({options.config_path == user_config_path() ? "the config file" : "--config",
                         options.config_path, false});
    for (std::string_view name : program.data_files())
        if (machine.data_found(name))
            paths.push_back({"the data file " + std::string(name), machine.data_path(name), false});
}

// A run without --headless, --verify, --bench, --help or --version opens a
// window (as a desktop launcher starts it).
bool window_wanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        for (const char* other : {"--headless", "--verify", "--bench", "--help", "-h", "--version"})
            if (arg == other || arg.rfind(std::string(other) + "=", 0) == 0) return false;
    }
    return true;
}

int run_parsed(int argc, char** argv, Program& program, const ProgramHelp& help, FailureBox& failure_box) {
    set_host_scancode_lookup(window_scancode_from_module, window_key_names_from_module);
    ParsedOptions parsed = parse_options_and_config(argc, argv, program.name(), with_program_keys(help, program));
    if (parsed.exit_status == 0) {
        std::printf("%s\n", parsed.message.c_str());
        return 0;
    }
    if (parsed.exit_status > 0) {
        // What a file or an argument held is shown, never obeyed by the terminal.
        std::fprintf(stderr, "%s\n", printable(parsed.message).c_str());
        return parsed.exit_status;
    }
    RunOptions& options = parsed.options;
    if (!opens_window(options)) failure_box.no_window();
    // Before any input is read, so that a stalled stream stops too. The
    // window's library turns SIGINT and SIGTERM into a close.
    catch_stop_signals(!opens_window(options));
    Machine machine;
    machine.set_vbe_version(options.vbe_version, options.vbe_present);
    machine.set_data_folders(data_folders(argc > 0 ? argv[0] : nullptr));
    // Refused before anything is read or written, so no file is lost.
    std::vector<NamedPath> paths = named_paths(options);
    add_read_files(paths, options, machine, program);
    if (std::string clash = shared_output_problem(paths); !clash.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), printable(clash).c_str());
        return bad_usage;
    }
    std::vector<InputEvent> script;
    if (!options.input_path.empty()) {
        ParsedScript loaded = load_input_script(options.input_path);
        if (!loaded.error.empty()) {
            if (caught_stop_signal() != 0)
                return stopped_while(program.name(), "reading the input script " + stream_name(options.input_path));
            std::fprintf(stderr, "%s: %s\n", program.name(), printable(loaded.error).c_str());
            return bad_usage;
        }
        script = std::move(loaded.events);
    }
    LoadedState state;
    if (!options.load_state_path.empty()) {
        state = read_state_file(options.load_state_path, program.name());
        if (state.error.empty() && options.verify_path.empty())
            state.error = take_settings_from_state(state.state, options, script);
        if (!state.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.name(), state.error.c_str());
            return bad_usage;
        }
    }
    const StateFile* loaded_state = options.load_state_path.empty() ? nullptr : &state.state;

    if (!options.verify_path.empty()) {
        VerifyRequest request = verify_request_from(options);
        request.state = loaded_state;
        return verify_recording(machine, program, request);
    }
    if (options.bench_frames != 0) return run_bench(machine, program, options, std::move(script));
    if (options.headless) return run_headless(machine, program, options, std::move(script), loaded_state);
    return run_window_from_module(machine, program, options, std::move(script));
}

}  // namespace

int run(int argc, char** argv, Program& program, const ProgramHelp& help) {
    // Every answer on standard output (--help, the bench line, --verify's
    // lines) fits this buffer, so it is written only by the flush at the
    // end, which can then say why a write failed.
    static char answer_buffer[1 << 16];
    std::setvbuf(stdout, answer_buffer, _IOFBF, sizeof answer_buffer);
    ignore_write_signals();
    FailureBox failure_box(program.name(), window_wanted(argc, argv));
    int status;
    try {
        status = run_parsed(argc, argv, program, help, failure_box);
    } catch (const std::bad_alloc&) {
        // Every output under way was abandoned on the way here (its
        // temporary removed, the old file kept).
        std::fprintf(stderr, "%s: out of memory\n", program.name());
        status = bad_usage;
    }
    return failure_box.finish(with_standard_output_written(program.name(), status));
}

}  // namespace platform
