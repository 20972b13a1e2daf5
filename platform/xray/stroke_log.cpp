// The stroke log: pages compared at stroke boundaries, changes kept as
// (offset, value) pairs, the technique's state read after each stroke.
#include "platform/xray/stroke_log.h"

#include <new>

#include <cstring>

namespace platform {

const char* stroke_kind_name(StrokeKind kind) {
    static const char* const names[stroke_kinds] = {"erase", "clear", "relief", "horizon", "model",
                                                    "fill",  "overlay", "text", "pixel",  "unmarked"};
    return names[static_cast<int>(kind)];
}

namespace {

// Appends the bytes of now that differ from then, and makes then equal to
// now. Equal 64-byte blocks are skipped with one memcmp each.
void collect_changes(uint8_t* then, const uint8_t* now, uint32_t size, std::vector<ByteChange>& out) {
    constexpr uint32_t block = 64;
    for (uint32_t start = 0; start < size; start += block) {
        const uint32_t length = size - start < block ? size - start : block;
        if (std::memcmp(then + start, now + start, length) == 0) continue;
        for (uint32_t i = start; i < start + length; ++i)
            if (then[i] != now[i]) {
                out.push_back({i, now[i]});
                then[i] = now[i];
            }
    }
}

}  // namespace

void StrokeLog::begin(const Machine& machine) {
    logging_ = true;
    depth_ = 0;
    strokes_.clear();
    changes_.clear();
    states_.clear();
    page_size_ = 0;
    ensure_pages(machine);
}

// A log begun in text mode gets its pages when a mode is set: the picture
// before is the mode's first one.
void StrokeLog::ensure_pages(const Machine& machine) {
    if (page_size_ != 0 || machine.text_mode()) return;
    width_ = machine.width();
    height_ = machine.height();
    pitch_ = machine.pitch();
    page_size_ = pitch_ * static_cast<uint32_t>(height_);
    for (int p = 0; p < 2; ++p) {
        before_[p].assign(machine.page_bytes(p), machine.page_bytes(p) + page_size_);
        current_[p] = before_[p];
    }
}

void StrokeLog::end(const Machine& machine) {
    if (!logging_) return;
    ensure_pages(machine);
    if (page_size_ != 0)
        for (int p = 0; p < 2; ++p) take_changes(machine, p, StrokeRecord{});
    logging_ = false;
    depth_ = 0;
}

// Strokes are marked from destructors and from deep inside the programs'
// drawing: memory running out there gives the log up (out_of_memory())
// instead of throwing through them.
void StrokeLog::give_up() {
    logging_ = false;
    out_of_memory_ = true;
    depth_ = 0;
    for (auto* pages : {&current_, &before_})
        for (std::vector<uint8_t>& page : *pages) std::vector<uint8_t>().swap(page);
    std::vector<StrokeRecord>().swap(strokes_);
    std::vector<ByteChange>().swap(changes_);
    std::vector<TechniqueState>().swap(states_);
}

void StrokeLog::begin_stroke(const Machine& machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2,
                             int32_t y2, uint32_t colour, int32_t mode, const char* text) {
    if (!logging_ || depth_++ > 0) return;
    try {
        open_stroke(machine, kind, x1, y1, x2, y2, colour, mode, text);
    } catch (const std::bad_alloc&) {
        give_up();
    }
}

void StrokeLog::open_stroke(const Machine& machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, uint32_t colour, int32_t mode, const char* text) {
    ensure_pages(machine);
    if (page_size_ == 0) return;
    // put_pixel after put_pixel is one stroke. A pixel stroke looks only at
    // its own byte (a whole-page look per pixel would make a picture drawn
    // pixel by pixel take minutes); other changes are found by the next
    // stroke of another kind, or the end.
    const int page = machine.active_page();
    if (kind == StrokeKind::pixel && !strokes_.empty() && strokes_.back().kind == StrokeKind::pixel &&
        strokes_.back().page == page) {
        open_ = strokes_.back();
        open_.x2 = x2;
        open_.y2 = y2;
        open_.colour = colour;
        strokes_.pop_back();
        reopened_ = true;  // its bytes stay; the new one follows them
        return;
    }
    for (int p = 0; p < 2; ++p) take_changes(machine, p, StrokeRecord{});
    open_ = StrokeRecord{};
    reopened_ = false;
    open_.kind = kind;
    open_.x1 = x1;
    open_.y1 = y1;
    open_.x2 = x2;
    open_.y2 = y2;
    open_.colour = colour;
    open_.mode = mode;
    if (text) open_.text = text;
    open_.page = page;
}

void StrokeLog::end_stroke(const Machine& machine) {
    if (!logging_ || depth_ == 0 || --depth_ > 0 || page_size_ == 0) return;
    try {
        if (open_.kind == StrokeKind::pixel) take_pixel(machine);
        else take_changes(machine, open_.page, open_);
    } catch (const std::bad_alloc&) {
        give_up();
    }
    reopened_ = false;
}

// The byte put_pixel stores to: y * pitch + x, when inside the page.
void StrokeLog::take_pixel(const Machine& machine) {
    StrokeRecord& record = open_;
    if (!reopened_) {
        record.first_change = changes_.size();
        record.change_count = 0;
    }
    const int64_t offset = int64_t{record.y2} * pitch_ + record.x2;
    if (offset >= 0 && offset < int64_t{page_size_}) {
        const uint32_t at = static_cast<uint32_t>(offset);
        const uint8_t now = machine.page_bytes(record.page)[at];
        uint8_t& then = current_[record.page][at];
        if (now != then) {
            changes_.push_back({at, now});
            then = now;
            ++record.change_count;
        }
    }
    record.draw_page = machine.active_page();
    record.shown_page = machine.visible_page();
    read_state(machine, record);
    strokes_.push_back(record);
}

void StrokeLog::take_changes(const Machine& machine, int page, StrokeRecord record) {
    const std::size_t first = changes_.size();
    collect_changes(current_[page].data(), machine.page_bytes(page), page_size_, changes_);
    const bool unmarked = record.kind == StrokeKind::unmarked;
    if (unmarked && changes_.size() == first) return;  // nothing happened between strokes
    record.page = page;
    record.first_change = first;
    record.change_count = changes_.size() - first;
    record.draw_page = machine.active_page();
    record.shown_page = machine.visible_page();
    read_state(machine, record);
    strokes_.push_back(std::move(record));
}

void StrokeLog::read_state(const Machine& machine, StrokeRecord& record) {
    record.state = states_.size();
    const Machine::StateProbe& probe = machine.state_probe();
    if (probe.read == nullptr) return;
    probe.read(probe.context, scratch_);
    if (!states_.empty() && states_.back() == scratch_) {
        record.state = states_.size() - 1;
        return;
    }
    states_.push_back(scratch_);
}

void StrokeLog::replay(int page, std::size_t n, std::vector<uint8_t>& out) const {
    out = before_[page];
    for (std::size_t s = 0; s < n && s < strokes_.size(); ++s) {
        const StrokeRecord& r = strokes_[s];
        if (r.page != page) continue;
        for (std::size_t i = r.first_change; i < r.first_change + r.change_count; ++i)
            out[changes_[i].offset] = changes_[i].value;
    }
}

}  // namespace platform
