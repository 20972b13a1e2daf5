// The machine written out and read back, part by part.
#include "platform/states/machine_image.h"

#include <algorithm>

namespace platform {

namespace {

// Far above what any program allocates (dorvex's maps are 0.5 MB), and a
// bound on what a crafted image can make the machine allocate.
constexpr uint64_t most_allocated_bytes = 256u << 20;

}  // namespace

// A failed read leaves at_ where it was and makes every later call fail too, even one for 0 bytes,
// so callers can do a run of reads and test ok() once at the end.
const uint8_t* ByteReader::bytes(std::size_t count) {
    // at_ never passes in_.size(), so the subtraction cannot wrap; at_ + count could, for a huge
    // count.
    if (!ok_ || count > in_.size() - at_) {
        ok_ = false;
        return nullptr;
    }
    const uint8_t* start = reinterpret_cast<const uint8_t*>(in_.data()) + at_;
    at_ += count;
    return start;
}

// A length above longest fails the reader before any string is built. An empty result can be a
// stored empty string or a failure; only ok() tells them apart.
std::string ByteReader::text(std::size_t longest) {
    const uint32_t size = u32();
    if (size > longest) ok_ = false;
    const uint8_t* start = ok_ ? bytes(size) : nullptr;
    return start ? std::string(reinterpret_cast<const char*>(start), size) : std::string();
}

// Lowest byte first: the bytes 34 12 (hex) with width 2 give 0x1234. Past the end the result is 0,
// which is also a valid value, so callers must look at ok().
uint64_t ByteReader::number(int width) {
    const uint8_t* start = bytes(static_cast<std::size_t>(width));
    uint64_t v = 0;
    if (start)
        for (int i = 0; i < width; ++i) v |= uint64_t{start[i]} << (8 * i);
    return v;
}

// The image carries no field names or tags, so read must take the same fields in the same order
// and widths. A field added, moved or widened here needs the same change there.
void MachineImage::write(const Machine& m, ByteWriter& out) {
    out.u16(m.info_.vbe_version);
    out.u32(m.info_.bytes_per_scan_line);
    out.u32(m.info_.active_page_address);
    out.u8(m.vbe_present_);
    out.i32(m.width_);
    out.i32(m.height_);
    out.u32(m.pitch_);
    out.u32(m.page_size_);
    out.i32(m.active_page_);
    out.i32(m.visible_page_);
    out.u64(m.shown_frames_);
    out.u8(m.text_mode_);
    out.bytes(m.dac_, sizeof m.dac_);
    out.i32(m.dac_bits_);
    out.i32(m.dac_index_);
    out.i32(m.dac_component_);
    out.u8(m.misc_output_);
    out.u8(m.key_port_);
    for (uint16_t code : m.key_buffer_.codes) out.u16(code);
    out.u32(static_cast<uint32_t>(m.key_buffer_.head));
    out.u32(static_cast<uint32_t>(m.key_buffer_.count));
    out.i32(m.pending_scan_);
    out.i32(m.mickeys_x_);
    out.i32(m.mickeys_y_);
    out.u16(m.buttons_);
    out.bytes(m.text_screen_, sizeof m.text_screen_);
    out.i32(m.cursor_x_);
    out.i32(m.cursor_y_);
    out.u32(static_cast<uint32_t>(m.allocations_.size()));
    for (const Machine::Allocation& a : m.allocations_) {
        out.u32(a.block.address);
        out.u32(a.block.bytes);
        out.bytes(a.bytes.get(), a.block.bytes);
    }
    out.u32(m.next_address_);
    out.i32(m.allocation_count_);
    out.i32(m.fail_allocation_number_);
    out.u32(static_cast<uint32_t>(m.vram_.size()));
    out.bytes(m.vram_.data(), m.vram_.size());
}

// Fields go straight into m and are checked afterwards, so an error return leaves the machine
// partly overwritten.
std::string MachineImage::read(Machine& m, ByteReader& in) {
    m.info_.vbe_version = in.u16();
    m.info_.bytes_per_scan_line = in.u32();
    m.info_.active_page_address = in.u32();
    m.vbe_present_ = in.u8() != 0;
    m.width_ = in.i32();
    m.height_ = in.i32();
    m.pitch_ = in.u32();
    m.page_size_ = in.u32();
    m.active_page_ = in.i32();
    m.visible_page_ = in.i32();
    m.shown_frames_ = in.u64();
    m.text_mode_ = in.u8() != 0;
    if (const uint8_t* dac = in.bytes(sizeof m.dac_)) std::memcpy(m.dac_, dac, sizeof m.dac_);
    m.dac_bits_ = in.i32();
    m.dac_index_ = in.i32();
    m.dac_component_ = in.i32();
    m.misc_output_ = in.u8();
    m.key_port_ = in.u8();
    for (uint16_t& code : m.key_buffer_.codes) code = in.u16();
    m.key_buffer_.head = in.u32();
    m.key_buffer_.count = in.u32();
    m.pending_scan_ = in.i32();
    m.mickeys_x_ = in.i32();
    m.mickeys_y_ = in.i32();
    m.buttons_ = in.u16();
    if (const uint8_t* text = in.bytes(sizeof m.text_screen_)) std::memcpy(m.text_screen_, text, sizeof m.text_screen_);
    m.cursor_x_ = in.i32();
    m.cursor_y_ = in.i32();
    // One test covers all the reads above because a failure sticks. It comes before the range
    // checks so that the zeros of a short image are not judged as values.
    if (!in.ok()) return "the machine's registers are cut short";

    // The mode's numbers are those set_mode gives, or none (text mode
    // before any mode was set).
    const bool no_mode = m.width_ == 0 && m.height_ == 0 && m.pitch_ == 0 && m.page_size_ == 0;
    const bool known_mode = (m.width_ == 800 && m.height_ == 600) || (m.width_ == 1024 && m.height_ == 768);
    // The pitch is one byte per pixel, and a page is pitch times height rounded up to 64 KB: 800 x
    // 600 is 480000, rounded up to 524288, while 1024 x 768 is 786432, already a multiple.
    if (!no_mode && !(known_mode && m.pitch_ == static_cast<uint32_t>(m.width_) &&
                      m.page_size_ == ((m.pitch_ * static_cast<uint32_t>(m.height_) + 0xFFFFu) & ~0xFFFFu)))
        return "the display mode is not one this machine has";
    if (m.active_page_ < 0 || m.active_page_ > 1 || m.visible_page_ < 0 || m.visible_page_ > 1)
        return "a page number is not 0 or 1";
    if ((m.dac_bits_ != 6 && m.dac_bits_ != 8) || m.dac_index_ < 0 || m.dac_index_ > 255 || m.dac_component_ < 0 ||
        m.dac_component_ > 2)
        return "the DAC's registers are out of range";
    // head is an index and must stay below capacity, but count may equal it when the ring is full.
    if (m.key_buffer_.head >= Machine::KeyRing::capacity || m.key_buffer_.count > Machine::KeyRing::capacity ||
        m.pending_scan_ < -1 || m.pending_scan_ > 255)
        return "the key buffer is out of range";
    // The column may equal text_columns, one past the last cell; the row may not equal text_rows.
    if (m.cursor_x_ < 0 || m.cursor_x_ > Machine::text_columns || m.cursor_y_ < 0 ||
        m.cursor_y_ >= Machine::text_rows)
        return "the text cursor is off the screen";

    const uint32_t blocks = in.u32();
    m.allocations_.clear();
    // 64-bit, so that adding 32-bit sizes and addresses from the image cannot wrap and slip under
    // the limits below.
    uint64_t total = 0, after_last = heap_address;
    for (uint32_t i = 0; i < blocks && in.ok(); ++i) {
        // Braces evaluate left to right, so the address is read before the size, as write put
        // them; a call with parentheses would not promise that order.
        Machine::MemoryBlock block{in.u32(), in.u32()};
        total += block.bytes;
        // Blocks must come in ascending order without overlap, from heap_address up to
        // lfb_address. This runs before the block's memory is allocated, so a bad size costs
        // nothing.
        if (!in.ok() || block.address < after_last || total > most_allocated_bytes ||
            uint64_t{block.address} + block.bytes > lfb_address)
            return "the allocated memory is out of range";
        const uint8_t* bytes = in.bytes(block.bytes);
        // The reader has failed here, so leaving the loop leads to the "cut short" return below.
        if (bytes == nullptr) break;
        m.allocations_.push_back({block, std::make_unique<uint8_t[]>(std::max<uint32_t>(block.bytes, 1))});
        std::memcpy(m.allocations_.back().bytes.get(), bytes, block.bytes);
        // An empty block still takes up one address: after one of 0 bytes at address A the next
        // must start at A + 1 or later, so no two blocks share an address.
        after_last = uint64_t{block.address} + std::max<uint32_t>(block.bytes, 1);
    }
    m.next_address_ = in.u32();
    m.allocation_count_ = in.i32();
    m.fail_allocation_number_ = in.i32();
    if (!in.ok()) return "the allocated memory is cut short";
    // With no blocks after_last is still heap_address, so the lower bound holds in that case too.
    if (m.next_address_ < after_last || m.next_address_ > lfb_address) return "the next allocation's address is out of range";
    // The size must match the video memory the machine already has, since it is copied over in
    // place and never resized.
    if (in.u32() != m.vram_.size()) return "the video memory is not this machine's size";
    const uint8_t* vram = in.bytes(m.vram_.size());
    if (vram == nullptr) return "the video memory is cut short";
    std::memcpy(m.vram_.data(), vram, m.vram_.size());
    // An end request is not in the image, so one left from before the restore is cleared here.
    m.end_requested_ = false;
    m.end_status_ = 0;
    return {};
}

}  // namespace platform
