// The browser build's zlib stand-in: what it packs (stored or deflated) any
// zlib unpacks, and it unpacks what zlib packs, at any level; a cut or
// foreign stream is refused.
#include "platform/page/zlib_stored.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

// The same size and seed give the same bytes on every run. The first 700 bytes of every 2,100 are
// zeros and the other 1,400 are noise, so an input of one byte is a single zero.
std::vector<uint8_t> bytes_of(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    // Runs and noise, as a machine image has.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = (i / 700) % 3 == 0 ? 0 : static_cast<uint8_t>(random());
    return bytes;
}

// Chosen around the 65535 bytes a stored block can hold: empty, tiny, exactly full, one byte over,
// three full blocks with 7 bytes left, and a large input of many blocks.
constexpr std::size_t sizes[] = {0, 1, 65535, 65536, 3 * 65535 + 7, 2'400'000};

TEST(StoredZlib, ZlibUnpacksWhatItPacks) {
    for (bool deflated : {false, true}) {
        for (std::size_t size : sizes) {
            const std::vector<uint8_t> raw = bytes_of(size, static_cast<unsigned>(size));
            std::vector<uint8_t> packed(stored_zlib::bound(size));
            // Packed as stored in both passes, since its length is what the deflated size is
            // measured against. The deflated pass then overwrites the same buffer.
            const std::size_t stored = stored_zlib::pack(raw.data(), raw.size(), packed.data());
            if (deflated) {
                const std::size_t got = stored_zlib::deflate(raw.data(), raw.size(), packed.data(), packed.size());
                if (size == 0) {
                    EXPECT_EQ(got, 0u) << "nothing to deflate: stored blocks serve";
                    continue;
                }
                ASSERT_NE(got, 0u) << size;
                // A third of every 2,100 bytes is zeros: deflate must find them.
                if (size >= 65535) {
                    // The noise cannot shrink, so about two thirds of the stored size is the best
                    // to be expected; nine tenths leaves room for the coding.
                    EXPECT_LT(got, stored * 9 / 10) << size;
                }
                packed.resize(got);
            } else {
                packed.resize(stored);
            }
            // The spare byte keeps the buffer from being empty when size is 0, and lets a stream
            // that unpacks one byte too long show up as a wrong length in the comparison below.
            std::vector<uint8_t> back(size + 1);
            uLongf got = static_cast<uLongf>(back.size());
            ASSERT_EQ(uncompress(back.data(), &got, packed.data(), static_cast<uLong>(packed.size())), Z_OK)
                << size << (deflated ? " deflated" : " stored");
            back.resize(got);
            EXPECT_EQ(back, raw) << size << (deflated ? " deflated" : " stored");
        }
    }
}

TEST(StoredZlib, DeflatesNothingIntoTooLittleRoom) {
    const std::vector<uint8_t> raw = bytes_of(100000, 3);
    std::vector<uint8_t> out(1000, 0xAB);
    // Some 66,000 of the 100,000 bytes are noise and cannot fit in 1,000, so deflate must answer
    // 0.
    EXPECT_EQ(stored_zlib::deflate(raw.data(), raw.size(), out.data(), out.size()), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(1000, 0xAB)) << "nothing written past what it was given";
}

TEST(StoredZlib, UnpacksWhatZlibPacks) {
    for (int level : {1, 6, 9}) {
        for (std::size_t size : sizes) {
            const std::vector<uint8_t> raw = bytes_of(size, static_cast<unsigned>(size) + 1);
            // compress2 takes the room in this variable and leaves the length written there. The
            // vector is not shrunk, so unpack must be given packed_size and not packed.size().
            uLongf packed_size = compressBound(static_cast<uLong>(size));
            std::vector<uint8_t> packed(packed_size);
            ASSERT_EQ(compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(size), level), Z_OK);
            // Exactly the unpacked size, so unpack has to manage without any spare room.
            std::vector<uint8_t> back(size);
            EXPECT_EQ(stored_zlib::unpack(packed.data(), packed_size, back.data(), back.size()),
                      static_cast<long>(size)) << size << " at level " << level;
            EXPECT_EQ(back, raw) << size << " at level " << level;
        }
    }
}

TEST(StoredZlib, RefusesWhatIsNoWholeStream) {
    const std::vector<uint8_t> raw = bytes_of(100000, 7);
    std::vector<uint8_t> packed(stored_zlib::bound(raw.size()));
    packed.resize(stored_zlib::pack(raw.data(), raw.size(), packed.data()));
    std::vector<uint8_t> back(raw.size());
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::size_t room;
    };
    // The last case is a whole stream with room for one byte less than it holds, so only the room
    // can be the reason for refusing it.
    const Case cases[] = {
        {"cut in half", {packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)}, raw.size()},
        {"text", text, raw.size()},
        {"too little room", packed, raw.size() - 1},
    };
    // Failure is -1 because 0 is a valid result: the length of an unpacked empty stream.
    for (const Case& c : cases)
        EXPECT_EQ(stored_zlib::unpack(c.stream.data(), c.stream.size(), back.data(), c.room), -1) << c.what;
}

}  // namespace
