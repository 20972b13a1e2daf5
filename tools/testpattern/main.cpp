// A moving test pattern that drives the platform layer end to end: a mode
// with two pages, the DAC through its ports, direct stores through a page
// view, line, put pixel and text, the key port, the key buffer, the mouse,
// and the text screen with console output and a final key wait.
//
// Keys: Esc ends (text screen, then any key ends with that key's code as
// the exit status); m switches between 1024 x 768 and 800 x 600; the mouse
// moves the cross, the left button fills it.
#include <cmath>
#include <cstdio>

#include "platform/machine/machine.h"
#include "platform/run.h"

namespace {

constexpr uint16_t mode_1024x768 = 0x4105;
constexpr uint16_t mode_800x600 = 0x4103;
constexpr int spokes = 24;

struct TestPattern : platform::Program {
    struct State {
        uint16_t mode = mode_1024x768;
        int page = 0;
        uint32_t frame = 0;
        int cross_x = 100, cross_y = 100;
        bool ending = false;  // text screen shown, waiting for the last key
        int16_t spoke_dx[spokes] = {}, spoke_dy[spokes] = {};
    } s;

    const char* name() const override { return "testpattern"; }

    // A hue wheel over entries 1-254; 0 black, 255 white. Written through
    // the DAC ports with 8-bit values.
    static void load_wheel(platform::Machine& m) {
        m.outp(platform::port::dac_write_index, 0);
        for (int i = 0; i < 256; ++i) {
            double a = i * 6.283185307179586 / 256.0;
            int r = static_cast<int>(127.5 + 127.5 * std::cos(a));
            int g = static_cast<int>(127.5 + 127.5 * std::cos(a - 2.0943951023931957));
            int b = static_cast<int>(127.5 + 127.5 * std::cos(a + 2.0943951023931957));
            if (i == 0) r = g = b = 0;
            if (i == 255) r = g = b = 255;
            m.outp(platform::port::dac_data, static_cast<uint8_t>(r));
            m.outp(platform::port::dac_data, static_cast<uint8_t>(g));
            m.outp(platform::port::dac_data, static_cast<uint8_t>(b));
        }
    }

    void set_up_mode(platform::Machine& m) {
        m.set_mode(s.mode, 1, 1, 2);
        load_wheel(m);
        m.set_active_page(1);
        m.clear(0);
        m.set_active_page(0);
        s.page = 0;
    }

    platform::Step start(platform::Machine& m) override {
        m.detect(0);
        for (int i = 0; i < spokes; ++i) {
            double a = i * 6.283185307179586 / spokes;
            s.spoke_dx[i] = static_cast<int16_t>(std::lround(std::cos(a) * 1000.0));
            s.spoke_dy[i] = static_cast<int16_t>(std::lround(std::sin(a) * 1000.0));
        }
        set_up_mode(m);
        return platform::Step::run();
    }

    // Colour bands written as 32-bit stores, four pixels each, scrolling
    // one colour per frame.
    void draw_bands(platform::Machine& m) {
        platform::PageView view = m.page_view(m.detect(0)->active_page_address);
        uint32_t pitch = m.pitch();
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < static_cast<uint32_t>(m.width()); x += 4) {
                uint32_t c = ((x / 4 + s.frame) & 0xFF) * 0x01010101u;
                view.store32(y * pitch + x, c);
            }
    }

    void draw_spokes(platform::Machine& m) {
        int cx = m.width() / 2, cy = m.height() / 2 + 40, r = m.height() / 3;
        for (int i = 0; i < spokes; ++i) {
            int j = static_cast<int>((static_cast<uint32_t>(i) + s.frame / 4) % spokes);
            int x = cx + s.spoke_dx[j] * r / 1000, y = cy + s.spoke_dy[j] * r / 1000;
            m.line(cx, cy, x, y, static_cast<uint32_t>(1 + i * 10));
        }
    }

    void draw_cross(platform::Machine& m) {
        bool filled = (m.mouse_buttons() & 1) != 0;
        for (int d = -8; d <= 8; ++d) {
            m.put_pixel(s.cross_x + d, s.cross_y, 255);
            m.put_pixel(s.cross_x, s.cross_y + d, 255);
            if (filled)
                for (int e = -3; e <= 3; ++e) m.put_pixel(s.cross_x + e, s.cross_y + d / 3, 200);
        }
    }

    void draw_labels(platform::Machine& m) {
        char line[96];
        std::snprintf(line, sizeof line, "TEST PATTERN %dx%d  frame %u  page %d", m.width(), m.height(),
                      static_cast<unsigned>(s.frame), s.page);
        m.text(8, 72, line, 255);
        std::snprintf(line, sizeof line, "port 60h: %02X  clock: %u  mouse: %d,%d", m.inp(platform::port::keyboard_data),
                      static_cast<unsigned>(m.clock_ticks()), s.cross_x, s.cross_y);
        m.text(8, 92, line, 255);
        m.text(8, m.height() - 24, "Esc: end   m: switch mode   mouse: move the cross", 128);
    }

    void read_mouse(platform::Machine& m) {
        int16_t dx, dy;
        m.mouse_motion(dx, dy);
        s.cross_x = std::min(std::max(s.cross_x + dx, 10), m.width() - 10);
        s.cross_y = std::min(std::max(s.cross_y + dy, 10), m.height() - 10);
    }

    platform::Step end_with_text(platform::Machine& m) {
        m.end_direct_access();
        m.restore_text_mode();
        char line[80];
        std::snprintf(line, sizeof line, "test pattern: %u frames shown\npress a key\n",
                      static_cast<unsigned>(s.frame));
        m.console_write(line);
        s.ending = true;
        return platform::Step::wait_key();
    }

    platform::Step step(platform::Machine& m) override {
        if (s.ending) return platform::Step::exit(m.read_key());
        s.page ^= 1;
        m.set_active_page(s.page);
        m.clear(0);
        read_mouse(m);
        draw_bands(m);
        draw_spokes(m);
        draw_cross(m);
        draw_labels(m);
        m.set_visual_page(s.page, true);
        ++s.frame;
        while (m.key_waiting()) {
            int key = m.read_key();
            if (key == 0) {
                m.read_key();  // an extended key's scan code: no use here
                continue;
            }
            if (key == 27) return end_with_text(m);
            if (key == 'm') {
                s.mode = s.mode == mode_1024x768 ? mode_800x600 : mode_1024x768;
                set_up_mode(m);
            }
        }
        return platform::Step::run();
    }
};

}  // namespace

int main(int argc, char** argv) {
    TestPattern program;
    return platform::run(argc, argv, program);
}
