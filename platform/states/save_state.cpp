// Save state images and files.
#include "platform/states/save_state.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

#include "platform/machine/file_read.h"
#include "platform/run/output_file.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/states/machine_image.h"
#include "platform/run/version.h"

namespace platform {

namespace {

constexpr std::string_view magic = "vesa_suite state\n";
// In bytes, for each of the two names in a file's header.
constexpr std::size_t longest_name = 64;
// Far above a real image (a machine's 1.5 MB of video memory, dorvex's
// maps, the largest program state), and a bound on what a crafted file can
// make the reader unpack.
constexpr uint64_t max_image_bytes = 300u << 20;

// A write may take only part of the bytes, so it goes on from done until all are out. An
// interrupted call is tried again; a result of 0 counts as failure, or the loop could spin for
// ever.
bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string capture_state(const Machine& machine, Program& program, const Step& last_step, std::string room) {
    std::string image = std::move(room);
    image.clear();
    ByteWriter out(image);
    MachineImage::write(machine, out);
    out.u8(static_cast<uint8_t>(last_step.kind));
    out.i32(last_step.status);
    // The size goes in front of the program's bytes so that restore_state can tell a program state
    // of another size from a cut image.
    const std::span<uint8_t> bytes = program.state_bytes();
    out.u64(bytes.size());
    out.bytes(bytes.data(), bytes.size());
    return image;
}

// The machine and last_step change as the image is read, but the program's bytes are copied last,
// after every check. On an error the program is untouched while the machine may not be.
std::string restore_state(std::string_view image, Machine& machine, Program& program, Step& last_step) {
    ByteReader in(image);
    if (std::string error = MachineImage::read(machine, in); !error.empty()) return error;
    const uint8_t kind = in.u8();
    last_step.status = in.i32();
    // The raw byte is checked before it becomes a Step::Kind. The test takes exit as the highest
    // kind, so a kind added after it would be refused here.
    if (kind > static_cast<uint8_t>(Step::Kind::exit)) return "the last step's result is not one a step gives";
    last_step.kind = static_cast<Step::Kind>(kind);
    const std::span<uint8_t> bytes = program.state_bytes();
    const uint64_t size = in.u64();
    // Asked only while the reader is good: a cut image reads as size 0 and would otherwise be
    // blamed on another build.
    if (in.ok() && size != bytes.size())
        return "its program state is " + std::to_string(size) + " bytes, and this build's " +
               std::to_string(bytes.size()) + ": another build made it";
    const uint8_t* from = in.bytes(bytes.size());
    if (from == nullptr || !in.at_end()) return "the program's state is cut short or followed by more";
    std::memcpy(bytes.data(), from, bytes.size());
    return {};
}

// Adds to restore_state the checks that need more than the image: the frame in the file's header
// must agree with the restored machine, and the program must not have ended. The first error found
// is the one reported.
std::string load_state(const StateFile& state, Machine& machine, Program& program, Step& last_step) {
    std::string error = restore_state(state.image, machine, program, last_step);
    if (error.empty() && machine.shown_frames() != state.frame)
        error = "its machine has shown " + std::to_string(machine.shown_frames()) + " frames, not " +
                std::to_string(state.frame);
    if (error.empty() && last_step.kind == Step::Kind::exit) error = "it was taken after the program ended";
    return error.empty() ? error : "a damaged save state (" + error + ")";
}

std::string pack_bytes(std::string_view bytes, int level) {
    // compressBound gives the worst case, which can exceed the input. compress2 then sets size to
    // the bytes really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    packed.resize(size);
    return packed;
}

// raw_size bytes are allocated up front, so a caller with a size from a file must bound it first,
// as read_state_file does.
bool unpack_bytes(std::string_view packed, std::size_t raw_size, std::string& out) {
    out.assign(raw_size, '\0');
    uLongf size = static_cast<uLongf>(raw_size);
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
    // Both tests are needed: a stream that unpacks to fewer bytes still gives Z_OK, with the
    // smaller count in size.
    return result == Z_OK && size == raw_size;
}

// The whole file is built in memory first because the checksum covers everything from the magic to
// the last packed byte. state.checksum is set even when the file then fails to be written.
std::string write_state_file(const std::string& path, StateFile& state) {
    std::string bytes(magic);
    ByteWriter out(bytes);
    out.u32(state_format);
    out.text(state.program);
    out.text(state.suite_version);
    out.u32(state.seed);
    out.u32(static_cast<uint32_t>(state.refresh_hz));
    out.u8(state.vbe_present);
    out.u16(state.vbe_version);
    out.u64(state.frame);
    const std::string packed = pack_bytes(state.image, 6);
    out.u64(state.image.size());
    out.u32(static_cast<uint32_t>(packed.size()));
    out.bytes(packed.data(), packed.size());
    // Hashed before the checksum itself is appended. The format number goes into the hash call
    // too, and the reader passes the one it found in the file.
    state.checksum = hash_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), state_format);
    out.u64(state.checksum);

    OutputFile file;
    if (std::string error = file.open(path, "state"); !error.empty()) return error;
    const bool written = write_all(file.descriptor(), bytes);
    return file.commit(written);
}

LoadedState read_state_file(const std::string& path, const char* program) {
    LoadedState loaded;
    auto refuse = [&](const std::string& why) {
        loaded.error = path + ": " + why;
        return loaded;
    };
    FileBytes file = read_data_file(path, max_state_file_bytes);
    if (!file.error.empty()) return refuse("cannot be read: " + file.error);
    const std::string_view all = file.bytes;
    // substr stops at the end of a short file, so a file smaller than the magic, or an empty one,
    // simply does not match.
    if (all.substr(0, magic.size()) != magic) return refuse("not a save state");
    ByteReader in(all.substr(magic.size()));
    const uint32_t format = in.u32();
    if (!in.ok()) return refuse("a damaged save state (cut short)");
    // Tested before the checksum, so that a newer file is called newer and not damaged.
    if (format > state_format)
        return refuse("a save state of format " + std::to_string(format) + ", newer than this build reads (" +
                      std::to_string(state_format) + ")");
    if (format == 0) return refuse("a damaged save state (format 0)");
    // 12 is the 4-byte format plus the 8-byte checksum. With fewer bytes the last 8 would overlap
    // the format field or the magic.
    if (all.size() < magic.size() + 12) return refuse("a damaged save state (cut short)");
    const std::size_t body = all.size() - 8;
    ByteReader tail(all.substr(body));
    const uint64_t checksum = tail.u64();
    if (hash_bytes(reinterpret_cast<const uint8_t*>(all.data()), body, format) != checksum)
        return refuse("a damaged save state (its checksum does not match)");

    StateFile& s = loaded.state;
    s.checksum = checksum;
    s.program = in.text(longest_name);
    s.suite_version = in.text(longest_name);
    s.seed = in.u32();
    s.refresh_hz = static_cast<int>(in.u32());
    s.vbe_present = in.u8() != 0;
    s.vbe_version = in.u16();
    s.frame = in.u64();
    const uint64_t image_bytes = in.u64();
    const uint32_t packed_bytes = in.u32();
    // What is left must be exactly the packed image and the checksum: 1000 packed bytes need 1008
    // left. The sum is 64-bit, so a packed size near the 32-bit limit cannot wrap. Passing this
    // also means the bytes() call below cannot come up short.
    if (!in.ok() || in.left() != uint64_t{packed_bytes} + 8) return refuse("a damaged save state (its sizes do not add up)");
    if (s.program != program) return refuse("a save state of " + s.program + ", not of " + program);
    // The version must match exactly, even when the format is the same.
    if (s.suite_version != suite_version())
        return refuse("a save state of version " + s.suite_version + "; this is version " + suite_version());
    // A stored refresh too large for an int turns negative in the cast and fails the lower bound.
    // The image size is bounded here because unpack_bytes allocates it in full.
    if (s.refresh_hz < 1 || s.refresh_hz > 1000 || image_bytes > max_image_bytes)
        return refuse("a damaged save state (its settings are out of range)");
    const uint8_t* packed = in.bytes(packed_bytes);
    // The unpacked image is not looked into here; load_state checks what it holds.
    if (!unpack_bytes({reinterpret_cast<const char*>(packed), packed_bytes}, image_bytes, s.image))
        return refuse("a damaged save state (its image does not unpack)");
    return loaded;
}

}  // namespace platform
