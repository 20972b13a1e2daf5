// platform::run: options, the machine, the front end, and the step loop.
#include "platform/run.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/bench/bench_front_end.h"
#include "platform/config_file.h"
#include "platform/drive.h"
#include "platform/headless/headless_front_end.h"
#include "platform/input_script.h"
#include "platform/options.h"
#include "platform/recording/frame_outputs.h"
#include "platform/recording/verify.h"
#include "platform/sdl/window_front_end.h"

namespace platform {

namespace {

constexpr int bad_usage = 2;

// The data folder beside the executable (the build puts data files there).
std::string data_folder_beside(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 ? argv0 : "", ec);
    return (exe.parent_path() / "data").string();
}

int run_headless(Machine& machine, Program& program, const RunOptions& options,
                 std::vector<InputEvent> script) {
    FrameOutputs outputs;  // --record, --capture, --gif
    std::string error =
        outputs.open(output_request_from(options), recording_header_for(program.name(), options, options.seed));
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    outputs.record_script(script);
    HeadlessFrontEnd front_end(options, std::move(script));
    FrontEndWithOutputs with_outputs(front_end, outputs);
    machine.set_front_end(&with_outputs);
    KeySourceDriver driver(front_end);
    int status = drive(machine, program, driver);
    front_end.finish(machine, status);
    std::vector<std::string> errors = front_end.errors();
    outputs.finish(machine, !machine.end_requested(), status, errors);
    machine.set_front_end(nullptr);
    for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", program.name(), e.c_str());
    return errors.empty() ? status : bad_usage;
}

}  // namespace

int drive(Machine& machine, Program& program, Driver& driver) {
    Step step = program.start(machine);
    driver.after_step(machine);
    while (!machine.end_requested()) {
        if (step.kind == Step::Kind::exit) return dos_exit_status(step.status);
        if (step.kind == Step::Kind::wait_key && !machine.key_waiting()) {
            driver.deliver_key(machine);
            if (machine.end_requested()) break;
        }
        step = program.step(machine);
        driver.after_step(machine);
    }
    return machine.end_status();
}

int run(int argc, char** argv, Program& program) {
    ParsedOptions parsed = parse_options_and_config(argc, argv, program.name(), program.controls());
    if (parsed.exit_status >= 0) {
        std::fprintf(parsed.exit_status == 0 ? stdout : stderr, "%s\n", parsed.message.c_str());
        return parsed.exit_status;
    }
    const RunOptions& options = parsed.options;
    std::vector<InputEvent> script;
    if (!options.input_path.empty()) {
        ParsedScript loaded = load_input_script(options.input_path);
        if (!loaded.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.name(), loaded.error.c_str());
            return bad_usage;
        }
        script = std::move(loaded.events);
    }

    Machine machine;
    machine.set_vbe_version(options.vbe_version, options.vbe_present);
    machine.set_data_folder(data_folder_beside(argc > 0 ? argv[0] : nullptr));
    if (!options.verify_path.empty()) return verify_recording(machine, program, verify_request_from(options));
    if (options.bench_frames != 0) return run_bench(machine, program, options, std::move(script));
    if (options.headless) return run_headless(machine, program, options, std::move(script));
    return run_window(machine, program, options, std::move(script));
}

}  // namespace platform
