// The window's conversion of only what changed since its last frame must
// leave exactly the frame a full conversion gives, whatever happened in
// between: a palette change, the other page, a text screen, another
// target, a frame with nothing or everything changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/run/frame_convert.h"

namespace {

struct Page {
    int width = 0, height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> bytes;
    uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)]; }
};

Page blank_page(int width, int height, uint32_t pitch, uint8_t background) {
    Page page{width, height, pitch, {}};
    page.bytes.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), background);
    return page;
}

// Short lines of random colours, as the programs draw them.
void scatter(Page& page, int count, uint32_t& state) {
    auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < count; ++i) {
        int x = static_cast<int>(next() % static_cast<uint32_t>(page.width));
        int y = static_cast<int>(next() % static_cast<uint32_t>(page.height));
        const auto colour = static_cast<uint8_t>(next());
        for (int n = 0; n < 5 && x < page.width; ++n, ++x) page.at(x, y) = colour;
    }
}

// A converter, its target, and what is on show, stepped frame by frame.
struct Screen {
    Screen(bool wide, bool contiguous) : converter(wide, contiguous) {}
    platform::FrameConverter converter;
    platform::ColourTable table = {};
    std::vector<uint32_t> target[2];
    int shown_target = 0;
    Page pages[2];
    int shown_page = 0;
    uint32_t random = 5;
};

using Step = std::function<void(Screen&)>;

struct Case {
    std::string name;
    int width, height;
    uint32_t pitch;
    std::vector<Step> steps;  // each followed by an update and a check
};

// Red, green and blue all different, so that no two components can be swapped unseen.
void first_palette(Screen& s) {
    for (uint32_t i = 0; i < 256; ++i) s.table[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | ((i * 7) & 0xFF);
}

const Step nothing = [](Screen&) {};
const Step few_lines = [](Screen& s) { scatter(s.pages[s.shown_page], 3, s.random); };
const Step last_pixel = [](Screen& s) {
    Page& p = s.pages[s.shown_page];
    ++p.at(p.width - 1, p.height - 1);
};
const Step last_pixel_back = [](Screen& s) {
    Page& p = s.pages[s.shown_page];
    --p.at(p.width - 1, p.height - 1);
};
const Step everything = [](Screen& s) {
    Page& p = s.pages[s.shown_page];
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.at(x, y) = static_cast<uint8_t>(p.at(x, y) * 7 + 1);
};
const Step palette_entry = [](Screen& s) { s.table[s.pages[s.shown_page].at(0, 0)] ^= 0x00FF00FFu; };
const Step whole_palette = [](Screen& s) {
    for (uint32_t& c : s.table) c = 0xFF000000u | ~c;
};
const Step flip = [](Screen& s) {
    s.shown_page = 1 - s.shown_page;
    scatter(s.pages[s.shown_page], 40, s.random);
};
const Step other_target = [](Screen& s) { s.shown_target = 1 - s.shown_target; };
const Step target_overwritten = [](Screen& s) {
    std::vector<uint32_t>& t = s.target[s.shown_target];
    std::fill(t.begin(), t.end(), 0x12345678u);
    s.converter.forget();
};

// The text screen's size and its own palette, then back.
const Step text_screen = [](Screen& s) {
    s.pages[s.shown_page] = blank_page(640, 400, 640, 7);
    scatter(s.pages[s.shown_page], 200, s.random);
    for (int i = 0; i < 16; ++i) s.table[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0F0F);
};

std::vector<Step> repeated(const Step& step, int times) { return std::vector<Step>(times, step); }

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Case cases[] = {
    {"first_frame", 320, 200, 320, {nothing}},
    {"nothing_changed", 320, 200, 320, {nothing, nothing, nothing}},
    {"few_lines", 320, 200, 320, concat({{nothing}, repeated(few_lines, 4)})},
    {"row_tail_and_pitch", 37, 5, 48, {nothing, last_pixel, few_lines, last_pixel_back}},
    {"row_tail_without_gaps", 37, 5, 37, {nothing, last_pixel, few_lines, last_pixel_back}},
    {"rows_of_800_without_gaps", 800, 7, 800, {nothing, few_lines, last_pixel, everything, last_pixel_back}},
    {"wide_rows_and_tail", 200, 9, 208, {nothing, everything, whole_palette, everything, last_pixel}},
    {"rows_wider_than_one_mask", 1100, 4, 1104, {nothing, few_lines, last_pixel, last_pixel_back, everything}},
    // Dense frames are converted whole, and sparse ones compared again later.
    {"everything_then_sparse", 64, 64, 64,
     concat({{nothing}, repeated(everything, 3), repeated(few_lines, 20), {everything, nothing, last_pixel}})},
    {"palette_change", 320, 200, 320, {nothing, palette_entry, few_lines, whole_palette, nothing}},
    {"page_flip", 320, 200, 320, concat({{nothing}, repeated(flip, 5)})},
    {"text_screen_and_back", 320, 200, 320, {nothing, text_screen, few_lines, nothing}},
    {"another_target", 320, 200, 320, {nothing, other_target, few_lines, other_target, few_lines}},
    {"target_overwritten", 320, 200, 320, {nothing, target_overwritten, nothing, few_lines}},
};

// Each case with the pair table alone and with 64 pixels at a time (where
// the processor has the instructions; else both runs take the pair table),
// row by row and, where rows have no gaps, as one run.
class PlatformFrameUpdate : public testing::TestWithParam<std::tuple<Case, bool, bool>> {};

TEST_P(PlatformFrameUpdate, EqualsAFullConversionEveryFrame) {
    const Case& c = std::get<0>(GetParam());
    Screen s(std::get<1>(GetParam()), std::get<2>(GetParam()));
    first_palette(s);
    for (Page& page : s.pages) {
        page = blank_page(c.width, c.height, c.pitch, 0);
        scatter(page, 30, s.random);
    }
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        c.steps[i](s);
        Page& page = s.pages[s.shown_page];
        const std::size_t size = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
        std::vector<uint32_t>& target = s.target[s.shown_target];
        if (target.size() != size) target.assign(size, 0);
        const std::vector<uint32_t> before = target;
        s.converter.set_palette(s.table);
        const auto out_pitch = static_cast<uint32_t>(page.width) * 4u;
        const platform::FrameConverter::Rows rows =
            s.converter.update(page.bytes.data(), page.pitch, page.width, page.height, target.data(), out_pitch);
        std::vector<uint32_t> want(size);
        platform::convert_indexed(page.bytes.data(), page.pitch, page.width, page.height, s.table, want.data(),
                                  out_pitch);
        ASSERT_EQ(target, want);
        // Every row that changed lies in the rows reported.
        for (int y = 0; y < page.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width);
            const bool changed = std::memcmp(&before[row], &target[row], out_pitch) != 0;
            ASSERT_TRUE(!changed || (rows.first <= y && y < rows.end)) << "row " << y << " not reported";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformFrameUpdate,
                         testing::Combine(testing::ValuesIn(cases), testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Case, bool, bool>>& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_wide" : "_pairs") +
                                    (std::get<2>(info.param) ? "_run" : "_rows");
                         });

}  // namespace
