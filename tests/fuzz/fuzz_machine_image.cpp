// The machine's part of a save state read back from bytes a crafted file
// could hold: the image of a machine in a mode with memory allocated, with
// the fuzzer's bytes laid over its registers and allocations (and cut short
// where the first byte says), read onto a fresh machine.
//
// What must hold:
// - a refused image gives one line and nothing else;
// - an accepted one leaves a machine that every service can use without a
//   store or load outside its memory: the screen, drawing, the DAC and the
//   key buffer, allocation and the memory reads.
#include <string>

#include "platform/machine/machine.h"
#include "platform/states/machine_image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string base_image() {
    platform::Machine machine;
    machine.set_mode(0x4105, 1, 1, 2);
    machine.allocate(40);
    machine.allocate(3);
    machine.key_down(0x1C, 0x1C0D);
    std::string image;
    platform::ByteWriter out(image);
    platform::MachineImage::write(machine, out);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string base = base_image();
    std::string image = base;
    // Registers come first, the video memory last: the fuzzer's bytes go over
    // everything before it.
    const std::size_t registers = image.size() - 2 * 786432 - 4;
    for (std::size_t i = 1; i < size; ++i) image[(i - 1) % registers] ^= static_cast<char>(data[i]);
    if (size > 0 && (data[0] & 1)) image.resize(std::min<std::size_t>(image.size(), registers * data[0] / 255));

    platform::Machine machine;
    platform::ByteReader in(image);
    const std::string error = platform::MachineImage::read(machine, in);
    if (!error.empty()) {
        FUZZ_CHECK(error.find('\n') == std::string::npos, "the refusal is not one line");
        return 0;
    }
    platform::Machine::ScreenView screen = machine.shown_screen();
    if (!screen.text_mode) FUZZ_CHECK(screen.page != nullptr, "a mode with no page to show");
    machine.clear(7);
    machine.put_pixel(3, 4, 9);
    machine.line(-5, 2, 2000, 900, 12);
    machine.text(1, 1, "ok", 3);
    machine.set_active_page(1);
    machine.put_pixel(0, 0, 1);
    for (int i = 0; i < 800; ++i) machine.outp(platform::port::dac_data, static_cast<uint8_t>(i));
    while (machine.key_waiting()) machine.read_key();
    machine.key_down(0x01, 0x011B);
    for (const platform::Machine::MemoryBlock& block : machine.memory_blocks())
        FUZZ_CHECK(machine.memory(block.address, block.bytes) != nullptr || block.bytes == 0,
                   "an allocation the machine cannot find");
    const uint32_t more = machine.allocate(16);
    if (more != 0) FUZZ_CHECK(machine.memory(more, 16) != nullptr, "a new allocation the machine cannot find");
    machine.console_write("x\n");
    return 0;
}
