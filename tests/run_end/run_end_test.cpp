// Where a run ends, seen from outside: the real executables, run in a
// folder of their own. A run that --frames ends at frame N leaves frame N's
// picture as its last, whatever the program does after it; SIGINT or
// SIGTERM stops a headless run, the timedemo or a replay at the next shown
// frame with every output finished, no temporary file left, one line on
// standard error and status 128 + the signal's number.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder for one case.
fs::path folder_for(const std::string& name) {
    fs::path folder = fs::path(WORK_DIR) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// One run of an executable in its folder, standard output and error into
// FOLDER.out and FOLDER.err beside it.
class Launch {
  public:
    // stdout_fd: a descriptor for standard output in place of FOLDER.out;
    // stdin_fd: one for standard input in place of /dev/null.
    Launch(const std::string& exe, const std::vector<std::string>& args, const fs::path& folder, int stdout_fd = -1,
           int stdin_fd = -1)
        : folder_(folder) {
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = folder.string() + ".out", err = folder.string() + ".err";
        // posix_spawn rather than fork: no copy of this (sanitized, large)
        // process, which a busy machine may refuse.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&files, stdin_fd, 0);
        else posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&files, stdout_fd, 1);
        else posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        EXPECT_GT(pid_, 0) << "could not start " << exe;
    }
    ~Launch() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits (at most a minute) until the run has done what ready tells;
    // false if it ended or the minute passed first.
    bool wait_until(const std::function<bool()>& ready) {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (!ready()) {
            if (pid_ <= 0 || Clock::now() > limit || waitpid(pid_, &status_, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void signal(int number) { kill(pid_, number); }
    // The run has path open (a FIFO it waits on).
    bool has_open(const fs::path& path) const {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec))
            if (fs::read_symlink(fd.path(), ec) == path) return true;
        return false;
    }
    // The exit status once it has ended (at most a minute); -1 if killed
    // or never started.
    int status() {
        if (pid_ <= 0) return -1;
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (!ended_) {
            const pid_t reaped = waitpid(pid_, &status_, WNOHANG);
            if (reaped == pid_) break;
            if (reaped < 0 || Clock::now() > limit) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ended_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    std::string out() const { return read_file(folder_.string() + ".out"); }
    std::string err() const { return read_file(folder_.string() + ".err"); }

  private:
    fs::path folder_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

int run_to_end(const std::string& exe, const std::vector<std::string>& args, const fs::path& folder) {
    Launch run(exe, args, folder);
    return run.status();
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string capture_name(int frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

// --frames N ends the run at shown frame N. Each script makes the program
// change the picture right after frame N (quillo and talpin load a palette
// for an F1 still held, dorvex draws its exit picture for Esc): the last
// screenshot, the last captured frame and frame N's screenshot are the
// same file, and the recording's replay ends there too.
TEST(EndAtFrame, TheLastPictureIsTheOneShownAtThatFrame) {
    const struct {
        const char* name;
        std::string exe;
        const char* script;
        int frame;
    } cases[] = {
        {"quillo-f1-held", QUILLO_EXE, "1 down F1\n", 5},
        {"talpin-f1-held", TALPIN_EXE, "2 down F1\n", 6},
        {"dorvex-esc", DORVEX_EXE, "1 down F1\n2 up F1\n9 down Esc\n", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = folder_for(c.name);
        std::ofstream(folder / "input.txt") << c.script;
        const std::string n = std::to_string(c.frame);
        ASSERT_EQ(run_to_end(c.exe, {"--headless", "--frames", n, "--input", "input.txt", "--screenshot",
                                     n + ":at.png", "--screenshot", "last:last.png", "--record", "run.rec",
                                     "--capture", "frames"},
                             folder),
                  0);
        const std::string at = read_file(folder / "at.png");
        ASSERT_FALSE(at.empty());
        EXPECT_TRUE(read_file(folder / "last.png") == at) << "last.png differs from frame " << n << "'s";
        EXPECT_TRUE(read_file(folder / "frames" / capture_name(c.frame)) == at) << "the last captured frame differs";
        EXPECT_EQ(names_in(folder / "frames").size(), static_cast<std::size_t>(c.frame));
        EXPECT_NE(read_file(folder / "run.rec").find("#@ end " + n + " stopped\n"), std::string::npos);
        Launch verify(c.exe, {"--verify", "run.rec"}, folder);
        EXPECT_EQ(verify.status(), 0) << verify.out() << verify.err();
        EXPECT_EQ(verify.out(), "verified " + n + " frames\n");
    }
}

// A recording long enough that its replay is still running when it is
// stopped.
void make_long_recording(const fs::path& folder) {
    ASSERT_EQ(run_to_end(QUILLO_EXE, {"--headless", "--frames", "5000", "--record", "long.rec"}, folder), 0);
}

// The signal goes in once the run has shown a few frames (its capture
// folder or screenshot says so); the run stops at a frame K it names.
TEST(StopSignal, EndsAtTheNextFrameWithEveryOutputFinished) {
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> args;  // besides the outputs below
    } cases[] = {
        {"headless-int", SIGINT, {"--headless", "--frames", "4000000"}},
        {"headless-term", SIGTERM, {"--headless"}},  // quillo runs until Esc: only the signal ends it
        // Minutes of frames, so still running when stopped; no more, since the
        // timedemo sets aside room for every frame's timings before frame 1.
        {"bench-term", SIGTERM, {"--bench", "1000000"}},
        {"verify-int", SIGINT, {"--verify", "long.rec"}},
        {"headless-hup", SIGHUP, {"--headless"}},  // the terminal closed
        {"headless-quit", SIGQUIT, {"--headless"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = folder_for(std::string("stop-") + c.name);
        const bool bench = c.args[0] == "--bench", verifying = c.args[0] == "--verify";
        if (verifying) make_long_recording(folder);
        std::vector<std::string> args = c.args;
        if (bench) {
            args.insert(args.end(), {"--screenshot", "3:shot.png"});  // the timedemo writes no capture
        } else {
            args.insert(args.end(), {"--capture", "frames", "--gif", "run.gif"});
            if (!verifying) args.insert(args.end(), {"--record", "run.rec", "--record-pictures", "2"});
        }
        std::set<std::string> before = names_in(folder);
        Launch run(QUILLO_EXE, args, folder);
        ASSERT_TRUE(run.wait_until([&] {
            return fs::exists(folder / (bench ? "shot.png" : "frames/" + capture_name(3)));
        })) << run.err();
        run.signal(c.signal);
        ASSERT_EQ(run.status(), 128 + c.signal) << run.err();

        std::smatch m;
        const std::string err = run.err();
        const std::string name = std::string("SIG") + sigabbrev_np(c.signal);
        ASSERT_TRUE(std::regex_match(err, m, std::regex("quillo: stopped by " + name + " at frame ([0-9]+)\n"))) << err;
        const int k = std::stoi(m[1]);
        EXPECT_GE(k, 3);

        std::set<std::string> expected = before;
        if (bench) expected.insert("shot.png");
        else expected.insert({"frames", "run.gif"});
        if (!bench && !verifying) expected.insert({"run.rec", "run.rec.pictures"});
        EXPECT_EQ(names_in(folder), expected);  // nothing else: no temporary file
        if (bench) {
            EXPECT_NE(run.out().find("bench quillo frames=" + std::to_string(k) + " "), std::string::npos) << run.out();
            continue;
        }
        EXPECT_EQ(names_in(folder / "frames").size(), static_cast<std::size_t>(k));
        EXPECT_TRUE(fs::exists(folder / "frames" / capture_name(k)));
        const std::string gif = read_file(folder / "run.gif");
        ASSERT_FALSE(gif.empty());
        EXPECT_EQ(gif.back(), ';');  // the trailer: the file is whole
        if (verifying) continue;
        EXPECT_NE(read_file(folder / "run.rec").find("#@ end " + std::to_string(k) + " stopped\n"), std::string::npos);
        Launch verify(QUILLO_EXE, {"--verify", "run.rec"}, folder);
        EXPECT_EQ(verify.status(), 0) << verify.out() << verify.err();
        EXPECT_EQ(verify.out(), "verified " + std::to_string(k) + " frames\n");
    }
}

// SIGTERM while the x-ray is written (seconds of pictures, here for the
// run's last frame): the run stops within a picture, with 128 + N, and
// the x-ray, not whole, is dropped with its folder.
TEST(StopSignal, DuringAnXrayWriteStopsWithinAPicture) {
    fs::path folder = folder_for("stop-xray");
    Launch run(QUILLO_EXE, {"--headless", "--frames", "3", "--xray", "3:xr"}, folder);
    ASSERT_TRUE(run.wait_until([&] { return fs::exists(folder / "xr" / "00001.png"); })) << run.err();
    run.signal(SIGTERM);
    EXPECT_EQ(run.status(), 128 + SIGTERM) << run.err();
    EXPECT_EQ(run.err(), "quillo: stopped by SIGTERM at frame 3\n");
    EXPECT_TRUE(names_in(folder).empty());
}

// A stream whose writer has stopped writing: the run waits on it, and a
// stop signal ends the wait at once, with nothing written.
TEST(StopSignal, EndsTheWaitOnAStalledStream) {
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> args;
        const char* reading;
        bool writer;  // else no writer ever comes
    } cases[] = {
        {"verify-fifo-term", SIGTERM, {"--verify", "stream"}, "the recording stream", true},
        {"input-fifo-int", SIGINT, {"--headless", "--input", "stream", "--record", "run.rec"}, "the input script stream",
         true},
        {"verify-no-writer-term", SIGTERM, {"--verify", "stream"}, "the recording stream", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = folder_for(std::string("stalled-") + c.name);
        ASSERT_EQ(mkfifo((folder / "stream").c_str(), 0600), 0);
        std::set<std::string> before = names_in(folder);
        Launch run(QUILLO_EXE, c.args, folder);
        // The reader has the FIFO open, so its handlers are in.
        ASSERT_TRUE(run.wait_until([&] { return run.has_open(fs::canonical(folder / "stream")); })) << run.err();
        int writer = c.writer ? open((folder / "stream").c_str(), O_WRONLY | O_NONBLOCK) : -1;
        if (c.writer) {
            ASSERT_GE(writer, 0);
            const std::string start = "# a few lines, then nothing\n1 down F1\n";
            ASSERT_EQ(write(writer, start.data(), start.size()), static_cast<ssize_t>(start.size()));
        }
        run.signal(c.signal);
        EXPECT_EQ(run.status(), 128 + c.signal) << run.err();
        if (writer >= 0) close(writer);
        EXPECT_EQ(run.err(), std::string("quillo: stopped by SIG") + sigabbrev_np(c.signal) + " while reading " +
                                 c.reading + "\n");
        EXPECT_EQ(names_in(folder), before);
    }
}

// Limits the run meets as write errors: one line, status 2, and no
// temporary left; each run under /bin/sh for its ulimit.
TEST(Limits, AreWriteErrorsWithOneLine) {
    const struct {
        const char* name;
        const char* limit;  // a ulimit for the run, or "" for a standard output whose reader is gone
        std::vector<std::string> args;
        const char* line;  // a regular expression
        std::set<std::string> left;
    } cases[] = {
        {"file-size", "ulimit -f 16", {"--headless", "--frames", "3000", "--record", "run.rec", "--gif", "run.gif"},
         "quillo: cannot write recording run.rec: File too large\n", {"run.gif"}},  // the GIF fits
        {"closed-pipe", "", {"--headless", "--frames", "300", "--record", "/dev/stdout", "--gif", "run.gif"},
         "quillo: cannot write recording /dev/stdout: Broken pipe\n", {"run.gif"}},
        {"help-closed-pipe", "", {"--help"}, "quillo: cannot write to standard output: Broken pipe\n", {}},
        // Five: the sanitizers' memory probe needs a pipe of its own.
        {"descriptors", "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n 5",
         {"--headless", "--frames", "5", "--record", "run.rec", "--record-pictures", "1", "--gif", "run.gif"},
         "quillo: cannot write run.gif: Too many open files\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = folder_for(std::string("limit-") + c.name);
        int out = -1;
        std::vector<std::string> args = c.args;
        std::string exe = QUILLO_EXE;
        if (*c.limit) {
            args.insert(args.begin(), {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"", QUILLO_EXE});
            exe = "/bin/sh";
        } else {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            close(ends[0]);  // nobody will read
            out = ends[1];
        }
        Launch run(exe, args, folder, out);
        if (out >= 0) close(out);
        EXPECT_EQ(run.status(), 2) << run.err();
        EXPECT_TRUE(std::regex_match(run.err(), std::regex(c.line))) << run.err();
        EXPECT_EQ(names_in(folder), c.left);
    }
}

// A refused or failed run leaves the folder as it found it: the folders
// it made for outputs go again, with the folders above them.
TEST(Refused, LeavesTheFolderAsItFoundIt) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"xray-never-reached", {"--frames", "3", "--xray", "9:p/q"},
         "quillo: --xray: frame 9 was never shown (the run ended at frame 3)\n"},
        {"capture-then-refused", {"--frames", "3", "--capture", "new/sub", "--xray", "2:planted/x"},
         "quillo: --xray: cannot make the folder planted/x: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = folder_for(std::string("refused-") + c.name);
        std::ofstream(folder / "planted") << "a file";
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Launch run(QUILLO_EXE, args, folder);
        EXPECT_EQ(run.status(), 2);
        EXPECT_EQ(run.err(), c.line);
        EXPECT_EQ(names_in(folder), std::set<std::string>{"planted"});
    }
}

// A recording cut short before its end line proves its frames, not the
// run: the check says so and fails.
TEST(CutShort, ARecordingWithoutItsEndLineIsIncomplete) {
    fs::path folder = folder_for("cut-short");
    ASSERT_EQ(run_to_end(QUILLO_EXE, {"--headless", "--frames", "5", "--record", "whole.rec"}, folder), 0);
    std::string whole = read_file(folder / "whole.rec");
    const std::size_t end = whole.rfind("#@ end 5 stopped\n");
    ASSERT_NE(end, std::string::npos);
    std::ofstream(folder / "cut.rec") << whole.substr(0, end);
    Launch verify(QUILLO_EXE, {"--verify", "cut.rec"}, folder);
    EXPECT_EQ(verify.status(), 1);
    EXPECT_EQ(verify.out(),
              "quillo: incomplete: the 5 frames checked match, but the end line is missing, so the run's end is not "
              "proven\n");
}

// A recording streamed through a pipe is checked in memory that does not
// grow with its frames: 2,000,000 frame lines (32 MB as the hashes were once
// kept, 48 MB while they grew) within an address space of 40 MB. Frame 1's
// hash is wrong, so the replay stops there, after the whole stream is read.
TEST(Limits, AStreamIsCheckedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers reserve terabytes of address space: the verdict alone.
    const int frames = 200'000;
    const std::string limit = "";
#else
    const int frames = 2'000'000;
    const std::string limit = "ulimit -v 40000 && ";
#endif
    fs::path folder = folder_for("stream-memory");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    Launch run("/bin/sh", {"-c", limit + "exec \"$0\" --verify -", QUILLO_EXE}, folder, -1, ends[0]);
    close(ends[0]);
    std::thread writer([&] {
        // A reader that gave up makes the write fail, not this process end.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        std::string text = "#@ program quillo\n#@ seed 0\n#@ refresh 60\n#@ vbe 3.0\n";
        for (int k = 1; k <= frames; ++k) {
            text += "#@ frame " + std::to_string(k) + " 0000000000000000\n";
            if (k == frames) text += "#@ end " + std::to_string(k) + " stopped\n";
            if (text.size() < 65536 && k < frames) continue;
            for (std::size_t at = 0; at < text.size();) {
                ssize_t n = write(ends[1], text.data() + at, text.size() - at);
                if (n <= 0) return;
                at += static_cast<std::size_t>(n);
            }
            text.clear();
        }
    });
    writer.join();
    close(ends[1]);
    EXPECT_EQ(run.status(), 1) << run.err();
    EXPECT_TRUE(std::regex_match(run.out(), std::regex("quillo: frame 1 differs from the recording: hash [0-9a-f]{16}, "
                                                      "recorded 0000000000000000\n")))
        << run.out() << run.err();
}

}  // namespace
