// Marking drawing calls for an observer of the machine (the x-ray).
//
// A program marks each of its own drawing calls with a Stroke scope:
//   platform::Stroke stroke(&machine, platform::StrokeKind::relief, x1, y1, x2, y2, colour, mode);
// and the kit marks its own calls (clear, line, text, put_pixel). The
// machine holds one optional DrawObserver, null unless something looks,
// so a mark costs one null test; nothing here knows what the observer does
// with the strokes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

enum class StrokeKind : uint8_t {
    erase,     // a flip's erase of what was drawn two frames ago
    clear,     // the kit's clear
    relief,    // terrain lines
    horizon,   // lines walked against a floating horizon
    model,     // the model's edges
    fill,      // a program's area fill
    overlay,   // kit lines and a program's instruments
    text,      // the kit's text
    pixel,     // put_pixel calls in a row, one stroke
    unmarked,  // page changes made outside any stroke
};
inline constexpr int stroke_kinds = 10;

// What a program's technique keeps in memory, read after every stroke
// through the probe it gives the machine. Empty vectors: not kept.
struct TechniqueState {
    // Per page column: the row of the horizon there, -1 where nothing has
    // been drawn yet.
    std::vector<int16_t> horizon_rows;
    // Per page row: the span limits [left, right] in columns; left > right
    // where the span is empty.
    std::vector<int16_t> span_left, span_right;
    // The current page's erase list: segments held, and its size; -1 none.
    int32_t erase_list_used = -1, erase_list_capacity = 0;
    bool erase_list_holds_page = true;

    bool operator==(const TechniqueState&) const = default;
};

// What the machine tells its draw observer: the outermost of nested marks
// is the stroke; the observer reads the pages itself.
class DrawObserver {
  public:
    virtual void begin_stroke(const Machine& machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, uint32_t colour, int32_t mode, const char* text) = 0;
    virtual void end_stroke(const Machine& machine) = 0;

  protected:
    ~DrawObserver() = default;
};

// Marks one drawing call: `Stroke stroke(&machine, StrokeKind::relief, x1,
// y1, x2, y2, colour, mode);` before it. Costs a null test when no observer
// is attached; a loop of many calls uses StrokeIf instead.
class Stroke {
  public:
    Stroke(Machine* machine, StrokeKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
           int32_t mode = 0, const char* text = nullptr)
        : machine_(machine), observer_(machine ? machine->draw_observer() : nullptr) {
        if (observer_) observer_->begin_stroke(*machine, kind, x1, y1, x2, y2, colour, mode, text);
    }
    ~Stroke() {
        if (observer_) observer_->end_stroke(*machine_);
    }
    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;

  private:
    Machine* machine_;
    DrawObserver* observer_;
};

// A Stroke when Marked, nothing at all otherwise: a drawing loop compiled
// both ways, and chosen once a frame with marking_strokes, costs nothing
// while no observer is attached.
template <bool Marked>
class StrokeIf : public Stroke {
  public:
    using Stroke::Stroke;
};
template <>
class StrokeIf<false> {
  public:
    template <class... Args>
    explicit StrokeIf(Args&&...) {}
};

inline bool marking_strokes(const Machine* machine) { return machine != nullptr && machine->draw_observer() != nullptr; }

}  // namespace platform
