// The table rule, the generated files, and reading them: full, short, long,
// missing and unreadable files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dorvex/tables.h"

namespace fs = std::filesystem;

namespace {

// Checks the sine and cosine tables in three forms: as computed, as the files written by the
// build, and as read back by the loader. The folder tests write a crafted file into a temporary
// folder of their own and load it with standard error captured. They then compare the reported
// source, the table's entries and the text of the warning. File contents follow a counting pattern
// that differs from a real sine, so a table that was read can be told from one that was computed.
// Several tests first fill the table with -7, which exposes entries the loader leaves untouched.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates an existing file, so cases can reuse one path, and an empty vector leaves an
// empty file. The stream closes on return, so a load that follows sees all the bytes.
void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Entry k holds 1 + k % 256 (within a table's -256..256, never 0, top
// bytes 0), little-endian, for as many bytes as asked.
int32_t counting_entry(int k) { return 1 + k % 256; }

std::vector<uint8_t> counting_table_bytes(std::size_t length) {
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t value = static_cast<uint32_t>(counting_entry(static_cast<int>(i / 4)));
        // Byte i is byte i % 4 of entry i / 4. Entry 255 is 256 and gives 00 01 00 00. The length
        // need not be a multiple of 4: nine bytes end with the low byte of entry 2, which is 3.
        bytes[i] = static_cast<uint8_t>(value >> (8 * (i % 4)));
    }
    return bytes;
}

class TableFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("dorvex_tables_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run may have the same name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        // Deleting entries needs write and search rights on the folder, so these are restored
        // first. The error_code overloads report failure without throwing, so clean-up cannot
        // abort the test.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }
    // Loads path as a sine table, capturing what goes to standard error.
    dorvex::TableSource load(const fs::path& path) {
        ::testing::internal::CaptureStderr();
        // The name and wave are fixed whatever the path, so a message about absent.tab still says
        // sin.tab.
        const dorvex::TableSource source =
            dorvex::load_table_file(path.string(), "sin.tab", dorvex::Wave::sine, table);
        // Ends the capture begun above. gtest allows one capture of standard error at a time, so
        // each load has to close its own before the next begins.
        message = ::testing::internal::GetCapturedStderr();
        return source;
    }
    fs::path folder;
    int32_t table[dorvex::table_entries] = {};
    std::string message;
};

TEST(TableRule, KeyEntriesAndRange) {
    dorvex::TrigTables t;
    dorvex::compute_table(dorvex::Wave::sine, t.sin);
    dorvex::compute_table(dorvex::Wave::cosine, t.cos);
    EXPECT_EQ(t.cos[0], 256);
    EXPECT_EQ(t.sin[90], 256);
    EXPECT_EQ(t.cos[180], -256);
    EXPECT_EQ(t.sin[270], -256);
    EXPECT_EQ(t.sin[0], 0);
    EXPECT_EQ(t.sin[180], 0);
    EXPECT_EQ(t.cos[90], 0);
    EXPECT_EQ(t.sin[30], 128);
    EXPECT_EQ(t.sin[45], 181);  // 181.02
    // This entry rules out truncation, which would give 255; the next, 4.47 to 4, rules out
    // rounding up.
    EXPECT_EQ(t.cos[1], 256);   // 255.96
    EXPECT_EQ(t.sin[1], 4);     // 4.47
    for (int k = 0; k < dorvex::table_entries; ++k) {
        ASSERT_LE(std::abs(t.sin[k]), 256) << k;
        ASSERT_LE(std::abs(t.cos[k]), 256) << k;
        const int32_t norm = t.sin[k] * t.sin[k] + t.cos[k] * t.cos[k];
        // Rounding moves each entry by at most 0.5, so the sum of squares can miss 256 * 256 by
        // about 256 * 1.414 + 0.5, or 363; 400 leaves a little room.
        ASSERT_NEAR(norm, 65536, 400) << k;
    }
}

// The files the build wrote beside the executables.
TEST(GeneratedFiles, HoldTheRuleLittleEndian) {
    const fs::path data = DORVEX_DATA_DIR;
    const std::vector<uint8_t> sin_bytes = read_bytes(data / "sin.tab");
    const std::vector<uint8_t> cos_bytes = read_bytes(data / "cos.tab");
    // 360 entries of 4 bytes. The size checks are ASSERTs because the iterators below would run
    // past the end of a shorter vector.
    ASSERT_EQ(sin_bytes.size(), 1440u);
    ASSERT_EQ(cos_bytes.size(), 1440u);
    // Entry 90 starts at byte 90 * 4 = 360, and entry 180 of the cosine at 720.
    const std::vector<uint8_t> sin_90(sin_bytes.begin() + 360, sin_bytes.begin() + 364);
    const std::vector<uint8_t> cos_180(cos_bytes.begin() + 720, cos_bytes.begin() + 724);
    EXPECT_EQ(sin_90, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
    // -256 is 0xFFFFFF00 in two's complement, stored low byte first.
    EXPECT_EQ(cos_180, (std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF}));

    int32_t loaded[dorvex::table_entries];
    int32_t computed[dorvex::table_entries];
    // Checking the source matters: had the loader fallen back to computing, the comparison below
    // would match without the file having been read.
    EXPECT_EQ(dorvex::load_table_file((data / "cos.tab").string(), "cos.tab", dorvex::Wave::cosine, loaded),
              dorvex::TableSource::file);
    dorvex::compute_table(dorvex::Wave::cosine, computed);
    for (int k = 0; k < dorvex::table_entries; ++k) ASSERT_EQ(loaded[k], computed[k]) << k;
}

TEST_F(TableFolder, FullAndLongFilesFillEveryEntryAndOnlyALongOneWarns) {
    struct Case { std::size_t length; const char* message; };
    const Case cases[] = {
        {1440, ""},
        {2000, "is 2000 bytes long, not 1440: only its first 360 entries are read"},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / "sin.tab";
        write_bytes(path, counting_table_bytes(c.length));
        EXPECT_EQ(load(path), dorvex::TableSource::file) << c.length;
        // Silence needs an exact comparison, because searching for an empty string succeeds in any
        // message.
        if (*c.message == '\0') EXPECT_EQ(message, "") << c.length;
        else EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(table[0], counting_entry(0));
        // Entry 359 is 1 + 359 % 256 = 104, the last value a 1440-byte file holds.
        EXPECT_EQ(table[359], counting_entry(359));
    }
}

TEST_F(TableFolder, ShortFileKeepsItsLeadingBytesTheRestZeroAndWarnsOnce) {
    struct Case { std::size_t length; int32_t entry0, entry1, entry2, entry3; };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {8, 1, 2, 0, 0},
        {9, 1, 2, 3, 0},  // a partial entry keeps the low byte it has
        {1439, 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / "sin.tab";
        write_bytes(path, counting_table_bytes(c.length));
        // Neither the pattern nor the zero padding contains -7, so an entry past the end of the
        // file that is not cleared shows up.
        std::fill(std::begin(table), std::end(table), -7);
        EXPECT_EQ(load(path), dorvex::TableSource::short_file) << c.length;
        EXPECT_EQ(table[0], c.entry0) << c.length;
        EXPECT_EQ(table[1], c.entry1) << c.length;
        EXPECT_EQ(table[2], c.entry2) << c.length;
        EXPECT_EQ(table[3], c.entry3) << c.length;
        // 1439 bytes lose only the top byte of entry 359, which is 0 anyway.
        EXPECT_EQ(table[359], c.length == 1439 ? counting_entry(359) : 0) << c.length;
        EXPECT_NE(message.find("sin.tab"), std::string::npos) << message;
        EXPECT_NE(message.find(std::to_string(c.length) + " bytes"), std::string::npos) << message;
        // One newline means one line of warning, however many entries are short.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(TableFolder, MissingOrUnreadableFileIsComputedWithANote) {
    int32_t computed[dorvex::table_entries];
    dorvex::compute_table(dorvex::Wave::sine, computed);
    const fs::path directory = folder / "sin.tab";
    // A directory exists and on Linux can even be opened for reading, but reading from it fails,
    // so a successful open is not enough.
    fs::create_directory(directory);
    const fs::path paths[] = {folder / "absent.tab", directory};
    for (const fs::path& path : paths) {
        std::fill(std::begin(table), std::end(table), -7);
        EXPECT_EQ(load(path), dorvex::TableSource::computed) << path;
        for (int k = 0; k < dorvex::table_entries; ++k) ASSERT_EQ(table[k], computed[k]) << k;
        EXPECT_NE(message.find("sin.tab"), std::string::npos) << message;
        EXPECT_NE(message.find("computing"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// An entry outside -256..256 makes the whole file unusable: the table is
// computed, and the one line names the first bad entry.
TEST_F(TableFolder, EntryOutsideTheScaleIsComputedNamingTheFirstBadEntry) {
    // 257 and -257 are the nearest values outside the range. INT32_MIN matters because its
    // absolute value does not fit in an int32_t, so a range check made through abs would go wrong.
    struct Case { int entry; int32_t value; const char* message; };
    const Case cases[] = {
        {0, 257, "entry 0 is 257, outside -256 to 256"},
        {17, -257, "entry 17 is -257, outside -256 to 256"},
        {358, INT32_MAX, "entry 358 is 2147483647, outside -256 to 256"},
        {200, INT32_MIN, "entry 200 is -2147483648, outside -256 to 256"},
    };
    int32_t computed[dorvex::table_entries];
    dorvex::compute_table(dorvex::Wave::sine, computed);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = counting_table_bytes(1440);
        for (int b = 0; b < 4; ++b)
            bytes[4 * c.entry + b] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * b));
        // Entry 359 normally holds 104; with its two low bytes set to 0xFF it reads 65535, also
        // out of range.
        bytes[4 * 359] = 0xFF;  // a second bad entry, further on, is not the one named
        bytes[4 * 359 + 1] = 0xFF;
        write_bytes(folder / "sin.tab", bytes);
        EXPECT_EQ(load(folder / "sin.tab"), dorvex::TableSource::computed) << c.message;
        // The valid entries are discarded too: the result is the computed table throughout, not a
        // mixture.
        for (int k = 0; k < dorvex::table_entries; ++k) ASSERT_EQ(table[k], computed[k]) << c.message << " " << k;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("computing the table instead"), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// A FIFO (which would block an open) or a device (which reads without
// end) is no table: one line at once, and the computed table.
TEST_F(TableFolder, FifoOrDeviceIsRefusedAtOnceAndComputed) {
    const fs::path fifo = folder / "fifo.tab";
    // Mode 0600 lets the owner read it, so the refusal must come from the file's type and not from
    // its permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<fs::path, const char*> cases[] = {{fifo, "it is a FIFO"}, {"/dev/zero", "character device"}};
    for (const auto& [path, why] : cases) {
        std::fill(std::begin(table), std::end(table), -7);
        EXPECT_EQ(load(path), dorvex::TableSource::computed) << path;
        // /dev/zero would otherwise pass as a full table of zeros, all within range; 256 at entry
        // 90 shows the table was computed.
        EXPECT_EQ(table[90], 256);
        EXPECT_NE(message.find(why), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

TEST_F(TableFolder, FileWithoutReadPermissionIsComputed) {
    // The superuser can read the file whatever its mode bits say, so the case cannot be set up
    // under that account.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path path = folder / "sin.tab";
    write_bytes(path, counting_table_bytes(1440));
    // Removing the file needs rights on the folder only, so TearDown can still delete it.
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(load(path), dorvex::TableSource::computed);
    // The file is well formed and would give 1 + 90 = 91 here.
    EXPECT_EQ(table[90], 256);
}

TEST_F(TableFolder, ProgramFindsBothFilesInTheDataFolder) {
    write_bytes(folder / "sin.tab", counting_table_bytes(1440));
    std::vector<uint8_t> cos_bytes = counting_table_bytes(1440);
    // This makes the two files differ, so reading one of them into both tables would be noticed;
    // 255 is still within the range.
    cos_bytes[0] = 0xFF;  // entry 0: 1 becomes 255
    write_bytes(folder / "cos.tab", cos_bytes);
    platform::Machine machine;
    // load_tables takes its folder from the machine, so this has to be set first.
    machine.set_data_folder(folder.string());
    dorvex::TrigTables t;
    ::testing::internal::CaptureStderr();
    dorvex::load_tables(machine, t);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.sin[0], counting_entry(0));
    EXPECT_EQ(t.sin[359], counting_entry(359));
    EXPECT_EQ(t.cos[0], 255);
    EXPECT_EQ(t.cos[1], counting_entry(1));
}

}  // namespace
