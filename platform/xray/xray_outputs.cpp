// Headless x-ray: the log around one frame, then its files.
#include "platform/xray/xray_outputs.h"

#include <cstdio>
#include <filesystem>

#include "platform/run/output_file.h"
#include "platform/run/picture.h"
#include "platform/run/recording/gif_writer.h"
#include "platform/run/stop_signal.h"
#include "platform/xray/xray_picture.h"

namespace platform {

namespace {

// One line a stroke: number, kind, end points, colour, mode, page, bytes.
std::string stroke_lines(const StrokeLog& log, uint64_t frame, int shown_page) {
    std::string text = "# frame " + std::to_string(frame) + ", shown page " + std::to_string(shown_page) +
                       ": stroke kind x1 y1 x2 y2 colour mode page bytes [text]\n";
    char line[200];
    // Counts from 1 so that line n names the stroke whose result picture n shows; its record sits
    // at index n - 1.
    for (std::size_t n = 1; n <= log.strokes().size(); ++n) {
        const StrokeRecord& r = log.strokes()[n - 1];
        std::snprintf(line, sizeof line, "%zu %s %d %d %d %d %08X %d %d %zu", n, stroke_kind_name(r.kind), r.x1,
                      r.y1, r.x2, r.y2, r.colour, r.mode, r.page, r.change_count);
        text += line;
        // A text stroke's string is appended here, outside the 200-byte buffer, where snprintf
        // would cut a long one short.
        if (r.kind == StrokeKind::text) text += " \"" + r.text + "\"";
        text += '\n';
    }
    return text;
}

std::string write_text(const std::string& path, const std::string& text) {
    OutputFile output;
    if (std::string error = output.open(path); !error.empty()) return error;
    std::FILE* file = fdopen(output.take_descriptor(), "wb");
    if (file == nullptr) return output.commit(false);
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first in the expression so that it runs even after a short write. It flushes
    // the buffered bytes, so a write error may only show up here.
    written = std::fclose(file) == 0 && written;
    return output.commit(written);
}

}  // namespace

// Leading zeros to five digits keep the names in stroke order when sorted: 7 gives 00007.png. From
// 100000 on the name simply grows longer.
std::string xray_picture_name(std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.png", n);
    return name;
}

std::string XrayOutputs::open(const XrayRequest& request, Machine& machine) {
    request_ = request;
    if (!active()) return {};
    std::error_code ec = made_.make(request.dir);
    if (ec || !std::filesystem::is_directory(request.dir))
        return "--xray: cannot make the folder " + request.dir + (ec ? ": " + ec.message() : ": it is not a folder");
    if (request.frame == 1) start_logging(machine);
    return {};
}

void XrayOutputs::start_logging(Machine& machine) {
    log_.begin(machine);
    machine.set_draw_observer(&log_);
    logged_ = &machine;
}

void XrayOutputs::stop_logging() {
    if (logged_ != nullptr) logged_->set_draw_observer(nullptr);
    logged_ = nullptr;
}

void XrayOutputs::frame_shown(Machine& machine, uint64_t k) {
    if (!active() || written_) return;
    // With frame 5 asked for, the show of 4 starts the log, and the show of 5 ends it and writes
    // the files.
    if (k + 1 == request_.frame) {
        start_logging(machine);
    } else if (k == request_.frame) {
        log_.end(machine);
        stop_logging();
        write(machine);
        // Set even when write() recorded an error, so that finish() does not also report the frame
        // as never shown.
        written_ = true;
    }
}

void XrayOutputs::write(const Machine& machine) {
    namespace fs = std::filesystem;
    if (log_.out_of_memory()) {
        errors_.push_back("--xray: out of memory while logging the strokes of frame " + std::to_string(request_.frame));
        return;
    }
    if (machine.text_mode() || log_.page_size() == 0) {
        errors_.push_back("--xray: frame " + std::to_string(request_.frame) +
                          " shows the text screen, which has no strokes");
        return;
    }
    const Picture shown = capture_screen(machine);
    const int page = machine.visible_page();
    auto add_error = [&](const std::string& error) {
        if (!error.empty() && errors_.empty()) errors_.push_back(error);
    };
    auto written = [&](const std::string& file, const std::string& error) {
        if (error.empty()) files_.push_back(file);
        add_error(error);
    };
    const std::string strokes = (fs::path(request_.dir) / "strokes.txt").string();
    written(strokes, write_text(strokes, stroke_lines(log_, request_.frame, page)));
    XrayPainter painter(log_, page, shown.palette);
    GifWriter gif;
    if (!request_.gif_path.empty()) add_error(gif.open(request_.gif_path, 50, 50));
    Picture picture;
    const std::size_t total = painter.strokes();
    uint64_t gif_frame = 0;
    // The animation counts only strokes that change the page: one that
    // changes nothing (an edge hidden behind the horizon, a line off the
    // page) would be a picture like the one before.
    std::size_t changing = 0;
    for (std::size_t n = 0; n <= total && errors_.empty(); ++n) {
        const bool png = n % request_.every == 0 || n == total;
        const bool gif_picture =
            gif.is_open() && (n == 0 || n == total ||
                              (stroke_changes_page(log_, n, page) && ++changing % request_.every == 0));
        if (!png && !gif_picture) continue;
        // A stop signal ends the run within a picture; the x-ray, not
        // whole, is dropped (the run's stop line says where it ended).
        if (caught_stop_signal() != 0) {
            stopped_ = true;
            return;
        }
        painter.go_to(n);
        if (png) {
            painter.page_picture(picture);
            const std::string file = (fs::path(request_.dir) / xray_picture_name(n)).string();
            written(file, write_png(file, picture));
        }
        if (gif_picture) {
            painter.overlay_picture(picture);
            gif.add(++gif_frame, picture);
        }
    }
    if (gif.is_open() && errors_.empty()) {  // else it is abandoned, keeping any old file
        gif.add(gif_frame + 100, picture);  // the finished frame stays up for two seconds
        written(request_.gif_path, gif.finish());
    }
}

void XrayOutputs::finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
    if (!active()) return;
    stop_logging();
    // A failed x-ray is taken back whole: half of one explains nothing.
    if (!errors_.empty() || stopped_) {
        std::error_code ec;
        for (const std::string& file : files_) std::filesystem::remove(file, ec);
    }
    files_.clear();
    made_.take_back();  // folders made for nothing: the run leaves no trace
    // A program that ended by itself with a failure (no VESA BIOS, a bad
    // model) keeps its own status and its one line, as with screenshots.
    const bool program_failed = end.exited && end.status != 0;
    if (!written_ && errors_.empty() && !program_failed && end.stop_signal == 0)
        errors_.push_back("--xray: frame " + std::to_string(request_.frame) + " was never shown (the run ended at frame " +
                          std::to_string(machine.shown_frames()) + ")");
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

}  // namespace platform
