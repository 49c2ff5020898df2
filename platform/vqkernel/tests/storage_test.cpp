#include "vqkernel/archive_codec.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"

#include "test_files.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kernel::storage;

namespace {

Archive_image sample_image(std::uint32_t items, std::uint8_t fill) {
    Archive_image img;
    img.kind = "project";
    img.contents.push_back({10, "SLCA", 1000, {1, 2, 3}});
    img.types.push_back({0x40400220u, "Activity", 0x100, 7, {9, 9}});
    for (std::uint32_t i = 0; i < items; ++i)
        img.items.push_back({0x40400220u, i + 1, std::vector<std::uint8_t>(16, fill)});
    return img;
}

} // namespace

TEST(Storage, RoundTripKeepsEveryRecord) {
    Temp_dir dir;
    const auto path = dir.file("a.qvp");
    std::string error;
    ASSERT_TRUE(write_archive(path, sample_image(50, 7), error)) << error;
    Archive_image back;
    const auto r = read_archive(path, back);
    ASSERT_EQ(r.status, Read_status::ok) << r.error;
    EXPECT_EQ(back.kind, "project");
    ASSERT_EQ(back.contents.size(), 1u);
    EXPECT_EQ(back.contents[0].tag, "SLCA");
    EXPECT_EQ(back.contents[0].id, 10);
    EXPECT_EQ(back.contents[0].version, 1000);
    EXPECT_EQ(back.contents[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(back.types.size(), 1u);
    EXPECT_EQ(back.types[0].code, 0x40400220u);
    EXPECT_EQ(back.types[0].next_instance, 7u);
    ASSERT_EQ(back.items.size(), 50u);
    EXPECT_EQ(back.items[49].id_lo, 50u);
    EXPECT_EQ(back.items[49].properties, std::vector<std::uint8_t>(16, 7));
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Items given by a source (encoded as they are written) and items read packed come back as the
// same records, varied lengths and empty ones included, after the image's listed items.
TEST(Storage, StreamedAndPackedItemsRoundTrip) {
    Temp_dir dir;
    const auto path = dir.file("s.qvp");
    Archive_image img = sample_image(2, 5);
    const auto bytes_of = [](std::size_t i) {
        return std::vector<std::uint8_t>(i % 4 == 3 ? 0 : i * 7 % 300, std::uint8_t(i));
    };
    img.item_source.count = 40;
    img.item_source.fill = [&](std::size_t i, Item_record& r) {
        r.id_hi = 0x40400220u;
        r.id_lo = static_cast<std::uint32_t>(100 + i);
        r.properties = bytes_of(i);
    };
    std::string error;
    ASSERT_TRUE(write_archive(path, img, error)) << error;
    for (const bool packed : {false, true}) {
        Archive_image back;
        const auto r = read_archive(path, back, Lock_mode::none, nullptr, packed);
        ASSERT_EQ(r.status, Read_status::ok) << r.error;
        ASSERT_EQ(item_count(back), 42u);
        EXPECT_EQ(back.items.size(), packed ? 0u : 42u);
        for (std::size_t i = 0; i < item_count(back); ++i) {
            const auto want = i < 2 ? std::vector<std::uint8_t>(16, 5) : bytes_of(i - 2);
            const Item_bytes got = item_bytes(back, i);
            EXPECT_EQ(std::vector<std::uint8_t>(got.data, got.data + got.size), want)
                << i << " packed " << packed;
            EXPECT_EQ(item_id(back, i).id_lo, i < 2 ? i + 1 : 100 + (i - 2));
        }
    }
}

// Positions in a packed block are of 32 bits: a file of 4 GB or more (here the same archive with
// room after its last page, which the database leaves alone) reads unpacked, every item whole.
TEST(Storage, AFileOfFourGigabytesOrMoreReadsUnpacked) {
    Temp_dir dir;
    const auto path = dir.file("large.qvp");
    std::string error;
    ASSERT_TRUE(write_archive(path, sample_image(3, 4), error)) << error;
    for (const bool large : {false, true}) {
        if (large) {
            std::error_code ec;
            fs::resize_file(path, std::uintmax_t(UINT32_MAX) + 1, ec);
            if (ec)
                GTEST_SKIP() << "no sparse file of 4 GB here: " << ec.message();
        }
        Archive_image back;
        const auto r = read_archive(path, back, Lock_mode::none, nullptr, true);
        ASSERT_EQ(r.status, Read_status::ok) << r.error;
        EXPECT_EQ(back.packed_at.size(), large ? 0u : 4u);
        EXPECT_EQ(back.items.size(), large ? 3u : 0u);
        ASSERT_EQ(item_count(back), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const Item_bytes got = item_bytes(back, i);
            EXPECT_EQ(item_id(back, i).id_lo, i + 1) << large;
            EXPECT_EQ(std::vector<std::uint8_t>(got.data, got.data + got.size),
                      std::vector<std::uint8_t>(16, 4))
                << large;
        }
    }
}

TEST(Storage, ReadStatusPerKindOfFile) {
    Temp_dir dir;
    std::string error;
    ASSERT_TRUE(write_archive(dir.file("good.qvp"), sample_image(3, 1), error));
    // A database that is not ours.
    {
        Archive_image img;
        ASSERT_TRUE(write_archive(dir.file("other.db"), img, error));
        // Same file format but a stranger's meta: rewrite the format name in place.
        std::fstream f(dir.file("other.db"), std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const auto at = bytes.find("vqQARTA1 archive");
        ASSERT_NE(at, std::string::npos);
        f.seekp(static_cast<std::streamoff>(at));
        f << "someone's format";
    }
    write_bytes(dir.file("text.qvp"), "just some text, not an archive at all");
    // A header that claims to be a database followed by garbage.
    write_bytes(dir.file("garbage.qvp"), std::string("SQLite format 3\0", 16) + std::string(3000, '\xAB'));
    // A real archive cut in half.
    {
        std::ifstream in(dir.file("good.qvp"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        write_bytes(dir.file("cut.qvp"), bytes.substr(0, bytes.size() / 2));
    }
    // A file of the first format, without checks or stamp, and one whose item is not its check's.
    ASSERT_TRUE(write_archive(dir.file("first.qvp"), sample_image(3, 1), error));
    ASSERT_TRUE(write_archive(dir.file("unchecked.qvp"), sample_image(3, 1), error));
    const auto sql = [](const std::string& file, const char* statements) {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    };
    ASSERT_TRUE(sql(dir.file("first.qvp"),
                    "ALTER TABLE contents DROP COLUMN crc; ALTER TABLE types DROP COLUMN crc;"
                    " ALTER TABLE items DROP COLUMN crc; ALTER TABLE presentations DROP COLUMN crc;"
                    " ALTER TABLE presentation_components DROP COLUMN crc;"
                    " DELETE FROM meta WHERE key IN ('stamp', 'check');"
                    " UPDATE meta SET value=1 WHERE key='format_version';"));
    ASSERT_TRUE(sql(dir.file("unchecked.qvp"), "UPDATE items SET properties=x'00' WHERE rowid=2;"));
    struct Case {
        const char* name;
        Read_status status;
    } cases[] = {
        {"good.qvp", Read_status::ok},         {"missing.qvp", Read_status::missing},
        {"other.db", Read_status::foreign},    {"text.qvp", Read_status::foreign},
        {"garbage.qvp", Read_status::damaged}, {"cut.qvp", Read_status::damaged},
        {"first.qvp", Read_status::ok},        {"unchecked.qvp", Read_status::damaged},
    };
    for (const auto& c : cases) {
        Archive_image img;
        const auto r = read_archive(dir.file(c.name), img);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.error;
        if (c.status != Read_status::ok) {
            EXPECT_FALSE(r.error.empty()) << c.name;
            EXPECT_TRUE(img.items.empty()) << c.name;
        } else {
            EXPECT_EQ(img.items.size(), 3u) << c.name;
        }
    }
}

TEST(Storage, LockedByAnotherProcess) {
    Temp_dir dir;
    const auto path = dir.file("p.qvp");
    std::string error;
    ASSERT_TRUE(write_archive(path, sample_image(2, 1), error));
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Archive_image img;
        File_lock lock;
        const auto r = read_archive(path, img, Lock_mode::exclusive, &lock);
        const char c = r.status == Read_status::ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        char x;
        (void)!::read(done[0], &x, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    Archive_image img;
    File_lock lock;
    EXPECT_EQ(read_archive(path, img, Lock_mode::exclusive, &lock).status, Read_status::locked);
    EXPECT_TRUE(is_locked_elsewhere(path));
    // Repositories are read without a lock and are not refused.
    EXPECT_EQ(read_archive(path, img).status, Read_status::ok);
    (void)!::write(done[1], "x", 1);
    int st = 0;
    ::waitpid(child, &st, 0);
    EXPECT_EQ(read_archive(path, img, Lock_mode::exclusive, &lock).status, Read_status::ok);
    EXPECT_TRUE(lock.held());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

TEST(Storage, LockFollowsTheFileAcrossASave) {
    Temp_dir dir;
    const auto path = dir.file("p.qvp");
    std::string error;
    File_lock lock;
    ASSERT_TRUE(write_archive(path, sample_image(1, 1), error, &lock));
    ASSERT_TRUE(write_archive(path, sample_image(2, 2), error, &lock));
    Archive_image img;
    File_lock other;
    EXPECT_EQ(read_archive(path, img, Lock_mode::exclusive, &other).status, Read_status::locked);
    lock.release();
    EXPECT_EQ(read_archive(path, img, Lock_mode::exclusive, &other).status, Read_status::ok);
    EXPECT_EQ(img.items.size(), 2u);
}

// Kills a child that saves `fill` over and over after a random delay, `rounds` times, and reads the
// file after each kill: it must read whole, every item holding one fill, the new one when a save had
// finished first (every other round waits for one). Answers how many rounds saw the new file.
static int kill_saves_at_random(const std::string& path, int rounds, int first_fill, unsigned seed,
                                int max_delay_us, const std::function<bool(std::uint8_t fill)>& save,
                                const std::function<void(int round)>& after_read = {}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay_us(0, max_delay_us);
    int saw_new = 0;
    for (int round = 1; round <= rounds; ++round) {
        const auto fill = static_cast<std::uint8_t>(round % 250 + first_fill);
        int saved[2];
        EXPECT_EQ(::pipe(saved), 0);
        const pid_t child = ::fork();
        EXPECT_GE(child, 0);
        if (child < 0)
            return saw_new;
        if (child == 0) {
            // The saves it is killed in leave no notes in the user's own state folder.
            ::unsetenv("XDG_STATE_HOME");
            ::unsetenv("HOME");
            for (;;)
                if (save(fill))
                    (void)!::write(saved[1], "s", 1);
        }
        ::close(saved[1]);
        char c;
        if (round % 2) {
            EXPECT_EQ(::read(saved[0], &c, 1), 1);
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(child, SIGKILL);
        int st = 0;
        ::waitpid(child, &st, 0);
        ::close(saved[0]);
        Archive_image img;
        const auto r = read_archive(path, img);
        EXPECT_EQ(r.status, Read_status::ok) << "round " << round << ": " << r.error;
        EXPECT_EQ(img.items.size(), 40u) << "round " << round;
        if (r.status != Read_status::ok || img.items.size() != 40u)
            return saw_new;
        const auto seen = img.items.front().properties.at(0);
        for (const auto& it : img.items)
            EXPECT_EQ(it.properties, std::vector<std::uint8_t>(16, seen)) << "mixed file in round " << round;
        if (round % 2) {
            EXPECT_EQ(seen, fill) << "round " << round;
        }
        saw_new += seen == fill;
        if (after_read)
            after_read(round);
    }
    return saw_new;
}

// A save killed at any moment leaves the old file or the new one, both complete.
TEST(Storage, SaveKilledAtRandomPointsLeavesAReadableFile) {
    Temp_dir dir;
    const auto path = dir.file("k.qvp");
    std::string error;
    ASSERT_TRUE(write_archive(path, sample_image(40, 0), error));
    const int saw_new = kill_saves_at_random(path, 200, 1, 1234, 3000, [&](std::uint8_t fill) {
        std::string e;
        return write_archive(path, sample_image(40, fill), e);
    });
    EXPECT_GE(saw_new, 100);
    // Killed saves may leave their unfinished temporary files, but never touch the archive itself.
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.path() != fs::path(path))
            fs::remove(e.path());
}

// Every row of the items given new bytes in place, as a save of the open project does.
Row_changes replace_all(std::uint32_t items, std::uint8_t fill) {
    Row_changes changes;
    for (std::uint32_t i = 0; i < items; ++i)
        changes.replaced.push_back({i + 1, 0x40400220u, i + 1, std::vector<std::uint8_t>(16, fill)});
    return changes;
}

// A save in place is cut short at random points: the file still reads, all old or all new, and a
// finished one is there whole.
TEST(Storage, SaveInPlaceKilledAtRandomPointsLeavesTheFileAllOldOrAllNew) {
    Temp_dir dir;
    const auto path = dir.file("u.qvp");
    std::string error;
    ASSERT_TRUE(write_archive(path, sample_image(40, 1), error));
    File_lock lock;
    const int saw_new = kill_saves_at_random(
        path, 60, 2, 4321, 20000,
        [&](std::uint8_t fill) {
            // Each saving child opens the file first, as the program does.
            Archive_image opened;
            if (!lock.held() &&
                read_archive(path, opened, Lock_mode::exclusive, &lock).status != Read_status::ok)
                return false;
            std::string e;
            std::vector<std::int64_t> added;
            return update_archive(path, sample_image(0, 0), 40, replace_all(40, fill), added, e, lock);
        },
        [&](int round) {
            EXPECT_FALSE(fs::exists(path + "-journal"))
                << "round " << round << ": the read leaves no journal";
        });
    EXPECT_GE(saw_new, 30);
    // A save that finishes leaves nothing beside the file.
    std::vector<std::int64_t> added;
    Archive_image opened;
    ASSERT_EQ(read_archive(path, opened, Lock_mode::exclusive, &lock).status, Read_status::ok);
    ASSERT_TRUE(update_archive(path, sample_image(0, 0), 40, replace_all(40, 1), added, error, lock))
        << error;
    EXPECT_FALSE(fs::exists(path + "-journal"));
}

// A save in place checks that the file is the one it counted: a row that holds another item, a row
// count that differs, or a file that is no archive leave the file as it was.
TEST(Storage, SaveInPlaceRefusesAFileThatIsNotAsCounted) {
    Temp_dir dir;
    const auto path = dir.file("c.qvp");
    std::string error;
    struct Case {
        const char* what;
        std::int64_t rows_before;
        Row_changes changes;
    };
    Row_changes other_item;
    other_item.replaced.push_back({3, 0x40400220u, 4, std::vector<std::uint8_t>(16, 9)});
    Row_changes gone_row;
    gone_row.deleted.push_back({99, 0x40400220u, 99, {}});
    const Case cases[] = {
        {"a row that holds another item", 5, other_item},
        {"a row that is not there", 5, gone_row},
        {"another row count", 6, replace_all(5, 9)},
    };
    File_lock lock;
    for (const Case& c : cases) {
        ASSERT_TRUE(write_archive(path, sample_image(5, 1), error, &lock));
        std::vector<std::int64_t> added;
        EXPECT_FALSE(update_archive(path, sample_image(0, 0), c.rows_before, c.changes, added, error, lock))
            << c.what;
        EXPECT_TRUE(added.empty()) << c.what;
        Archive_image img;
        ASSERT_EQ(read_archive(path, img).status, Read_status::ok) << c.what;
        ASSERT_EQ(img.items.size(), 5u) << c.what;
        for (const auto& it : img.items)
            EXPECT_EQ(it.properties, std::vector<std::uint8_t>(16, 1)) << c.what;
    }
    std::ofstream(dir.file("plain.qvp")) << "not an archive";
    std::vector<std::int64_t> added;
    File_lock none;
    EXPECT_FALSE(update_archive(dir.file("plain.qvp"), sample_image(0, 0), 0, {}, added, error, none));
    // Added rows come after the others and are counted; deleted ones go.
    ASSERT_TRUE(write_archive(path, sample_image(5, 1), error, &lock));
    Row_changes grow;
    grow.deleted.push_back({2, 0x40400220u, 2, {}});
    grow.added.push_back({0x40400220u, 6, std::vector<std::uint8_t>(16, 6)});
    ASSERT_TRUE(update_archive(path, sample_image(0, 0), 5, grow, added, error, lock)) << error;
    EXPECT_EQ(added, std::vector<std::int64_t>{6});
    Archive_image img;
    ASSERT_EQ(read_archive(path, img, Lock_mode::none, nullptr, true).status, Read_status::ok);
    ASSERT_EQ(item_count(img), 5u);
    EXPECT_EQ(item_id(img, 4).id_lo, 6u);
    EXPECT_EQ(img.rowids, (std::vector<std::int64_t>{1, 3, 4, 5, 6}));
}

// A file damaged anywhere, one bit of it flipped, is refused as damaged with a reason, or reads back
// exactly as it was written, never with changed records; presentation records alone may come back
// marked damaged, to be refused one by one.
TEST(Storage, ADamagedFileIsRefusedNotReadChanged) {
    Temp_dir dir;
    Archive_image img = sample_image(0, 0);
    for (std::uint32_t i = 0; i < 800; ++i) {
        const std::string text = "Activity " + std::to_string(i) + " of the site, 12.5 days";
        img.items.push_back({0x40400220u, i + 1, std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    for (std::int64_t i = 1; i <= 3; ++i) {
        img.presentations.push_back({i, 2, 0, "Presentation " + std::to_string(i), {}});
        img.presentation_components.push_back({i, 7, 1, "preset", 3, std::vector<std::uint8_t>(40, 5), {}});
    }
    std::string error;
    const auto good = dir.file("good.qvp");
    ASSERT_TRUE(write_archive(good, img, error)) << error;
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    Archive_image written;
    ASSERT_EQ(read_archive(good, written).status, Read_status::ok);
    const auto same_presentations = [](const Archive_image& a, const Archive_image& b) {
        if (a.presentations.size() != b.presentations.size() ||
            a.presentation_components.size() != b.presentation_components.size())
            return false;
        for (std::size_t i = 0; i < a.presentations.size(); ++i) {
            const auto &x = a.presentations[i], &y = b.presentations[i];
            if (y.damage.empty() &&
                (x.id != y.id || x.kind != y.kind || x.number != y.number || x.name != y.name))
                return false;
        }
        for (std::size_t i = 0; i < a.presentation_components.size(); ++i) {
            const auto &x = a.presentation_components[i], &y = b.presentation_components[i];
            if (y.damage.empty() &&
                (x.presentation != y.presentation || x.type != y.type || x.flags != y.flags ||
                 x.preset_name != y.preset_name || x.version != y.version || x.payload != y.payload))
                return false;
        }
        return true;
    };
    std::mt19937 rng(85);
    std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    int refused = 0;
    for (int copy = 0; copy < 800; ++copy) {
        std::string damaged = bytes;
        const std::size_t where = at(rng);
        damaged[where] = static_cast<char>(damaged[where] ^ (1 << bit(rng)));
        const auto path = dir.file("damaged.qvp");
        write_bytes(path, damaged);
        Archive_image back;
        const auto r = read_archive(path, back);
        if (r.status != Read_status::ok) {
            EXPECT_FALSE(r.error.empty()) << "byte " << where;
            ++refused;
            continue;
        }
        const auto say = [&] { return "byte " + std::to_string(where) + " flipped: read with changed "; };
        EXPECT_EQ(back.kind, written.kind) << say() << "kind";
        ASSERT_EQ(back.contents.size(), written.contents.size()) << say() << "contents";
        for (std::size_t i = 0; i < back.contents.size(); ++i)
            EXPECT_TRUE(back.contents[i].id == written.contents[i].id &&
                        back.contents[i].tag == written.contents[i].tag &&
                        back.contents[i].version == written.contents[i].version &&
                        back.contents[i].data == written.contents[i].data)
                << say() << "content " << i;
        ASSERT_EQ(back.types.size(), written.types.size()) << say() << "types";
        for (std::size_t i = 0; i < back.types.size(); ++i)
            EXPECT_TRUE(back.types[i].code == written.types[i].code &&
                        back.types[i].name == written.types[i].name &&
                        back.types[i].flags == written.types[i].flags &&
                        back.types[i].next_instance == written.types[i].next_instance &&
                        back.types[i].members == written.types[i].members)
                << say() << "type " << i;
        ASSERT_EQ(back.items.size(), written.items.size()) << say() << "items";
        for (std::size_t i = 0; i < back.items.size(); ++i)
            ASSERT_TRUE(back.items[i].id_hi == written.items[i].id_hi &&
                        back.items[i].id_lo == written.items[i].id_lo &&
                        back.items[i].properties == written.items[i].properties)
                << say() << "item " << i;
        EXPECT_TRUE(same_presentations(written, back)) << say() << "presentations";
    }
    EXPECT_GT(refused, 100);
}

// A large file's items, read packed, are checked while its rows are read: a changed row is refused
// wherever it lies (the first and last rows, either side of a hand-over), the first one in the file
// is the one named, also where a later row holds a text; a row written again as it was reads.
TEST(Storage, ALargeFileIsCheckedWhereverItIsDamaged) {
    Temp_dir dir;
    constexpr std::uint32_t n = 20000;
    Archive_image img = sample_image(0, 0);
    const auto bytes_of = [](std::uint32_t i) {
        return std::vector<std::uint8_t>(i % 5 == 4 ? 0 : 20 + i * 13 % 150, std::uint8_t(i * 7));
    };
    for (std::uint32_t i = 0; i < n; ++i)
        img.items.push_back({0x40400220u, i + 1, bytes_of(i)});
    std::string error;
    const auto good = dir.file("good.qvp");
    ASSERT_TRUE(write_archive(good, img, error)) << error;
    {
        Archive_image back;
        const auto r = read_archive(good, back, Lock_mode::none, nullptr, true);
        ASSERT_EQ(r.status, Read_status::ok) << r.error;
        ASSERT_EQ(item_count(back), n);
        for (std::uint32_t i = 0; i < n; i += 997) {
            const Item_bytes got = item_bytes(back, i);
            EXPECT_EQ(std::vector<std::uint8_t>(got.data, got.data + got.size), bytes_of(i)) << i;
        }
    }
    struct Case {
        const char* change;
        const char* named; // the item named in the error; empty when the file reads
    } cases[] = {
        {"UPDATE items SET properties=x'01' WHERE rowid=1", "1077936672:1 differs"},
        {"UPDATE items SET properties=x'0102' WHERE rowid=2048", "1077936672:2048 differs"},
        {"UPDATE items SET properties=x'0102' WHERE rowid=2049", "1077936672:2049 differs"},
        {"UPDATE items SET properties=x'00' WHERE rowid IN (7000, 3000, 15000)", "1077936672:3000 differs"},
        {"UPDATE items SET properties=x'00' WHERE rowid=20000", "1077936672:20000 differs"},
        {"UPDATE items SET properties='text' WHERE rowid=9000", "1077936672:9000 differs"},
        {"UPDATE items SET properties=x'00' WHERE rowid=12000; UPDATE items SET properties='t' WHERE "
         "rowid=16000",
         "1077936672:12000 differs"},
        {"UPDATE items SET id_lo=id_lo WHERE rowid=5", ""},
    };
    for (const auto& c : cases) {
        const auto path = dir.file("changed.qvp");
        fs::copy_file(good, path, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.change, nullptr, nullptr, nullptr), SQLITE_OK) << c.change;
        sqlite3_close(db);
        for (const bool packed : {true, false}) {
            Archive_image back;
            const auto r = read_archive(path, back, Lock_mode::none, nullptr, packed);
            if (*c.named == '\0') {
                EXPECT_EQ(r.status, Read_status::ok) << c.change << ": " << r.error;
                EXPECT_EQ(item_count(back), n) << c.change;
                continue;
            }
            EXPECT_EQ(r.status, Read_status::damaged) << c.change;
            EXPECT_NE(r.error.find(std::string("item ") + c.named), std::string::npos)
                << c.change << " packed " << packed << ": " << r.error;
            EXPECT_TRUE(item_count(back) == 0 && back.packed.empty() && back.packed_at.empty()) << c.change;
        }
    }
}

// A large project's packed block is reserved at the file's size, and its pages are taken in ahead of
// the reader: once the read is over, the room past the bytes holds no page of memory.
TEST(Storage, APackedReadKeepsNoPagesPastItsBytes) {
    Temp_dir dir;
    const auto path = dir.file("large.qvp");
    Archive_image img = sample_image(0, 0);
    // Enough rows for the checks to run beside the read, and a block of more than 32 MB.
    constexpr std::uint32_t n = 9000;
    img.item_source.count = n;
    img.item_source.fill = [](std::size_t i, Item_record& r) {
        r.id_hi = 0x40400220u;
        r.id_lo = static_cast<std::uint32_t>(i + 1);
        r.properties.assign(3900, static_cast<std::uint8_t>(i));
    };
    std::string error;
    ASSERT_TRUE(write_archive(path, img, error)) << error;
    Archive_image back;
    const auto r = read_archive(path, back, Lock_mode::none, nullptr, true);
    ASSERT_EQ(r.status, Read_status::ok) << r.error;
    ASSERT_EQ(item_count(back), n);
    ASSERT_GE(back.packed.capacity(), std::size_t(32) << 20);
    const Item_bytes last = item_bytes(back, n - 1);
    EXPECT_EQ(std::vector<std::uint8_t>(last.data, last.data + last.size),
              std::vector<std::uint8_t>(3900, static_cast<std::uint8_t>(n - 1)));
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(back.packed.data());
    const std::uintptr_t from = (begin + back.packed.size() + page - 1) / page * page;
    const std::uintptr_t to = (begin + back.packed.capacity()) / page * page;
    ASSERT_GT(to, from);
    std::vector<unsigned char> resident((to - from) / page);
    ASSERT_EQ(::mincore(back.packed.data() + (from - begin), to - from, resident.data()), 0);
    std::size_t in_memory = 0;
    for (const unsigned char c : resident)
        in_memory += c & 1;
    EXPECT_EQ(in_memory, 0u) << "of " << resident.size() << " pages past the bytes";
}

TEST(Storage, ZipCarriesTheProjectAndItsRepositories) {
    Temp_dir dir;
    std::string error;
    ASSERT_TRUE(write_archive(dir.file("p.qvp"), sample_image(5, 3), error));
    ASSERT_TRUE(write_archive(dir.file("r.qvr"), sample_image(2, 4), error));
    ASSERT_TRUE(
        write_zip(dir.file("p.qvpzip"), {{"p.qvp", dir.file("p.qvp")}, {"r.qvr", dir.file("r.qvr")}}, error))
        << error;
    fs::create_directory(dir.file("out"));
    std::vector<std::string> written;
    ASSERT_TRUE(extract_zip(dir.file("p.qvpzip"), dir.file("out"), written, error)) << error;
    ASSERT_EQ(written.size(), 2u);
    Archive_image img;
    ASSERT_EQ(read_archive(written[0], img).status, Read_status::ok);
    EXPECT_EQ(img.items.size(), 5u);
    ASSERT_EQ(read_archive(written[1], img).status, Read_status::ok);
    EXPECT_EQ(img.items.size(), 2u);

    EXPECT_FALSE(write_zip(dir.file("bad.qvpzip"), {{"../evil.qvp", dir.file("p.qvp")}}, error));
    write_bytes(dir.file("notzip.qvpzip"), "PK but not really");
    EXPECT_FALSE(extract_zip(dir.file("notzip.qvpzip"), dir.file("out"), written, error));
    EXPECT_FALSE(error.empty());
}

TEST(Bytes, ReaderRefusesCountsAndSizesBeyondTheData) {
    Byte_writer w;
    w.u32(3);
    w.str("abc");
    const auto good = w.take();
    Byte_reader ok(good.data(), good.size(), "t");
    EXPECT_EQ(ok.count(1), 3u);
    EXPECT_EQ(ok.str(), "abc");
    ok.expect_end();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"short word", {1, 2}},
        {"string longer than data", {10, 0, 0, 0, 'a'}},
        {"huge string size", {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        Byte_reader r(c.bytes.data(), c.bytes.size(), "t");
        EXPECT_THROW((void)r.str(), format_error) << c.name;
    }
    const std::vector<std::uint8_t> big_count{0, 0, 0, 1, 0, 0};
    Byte_reader r(big_count.data(), big_count.size(), "t");
    EXPECT_THROW((void)r.count(4), format_error);
}

// A writer over a reused buffer keeps only what it writes: nothing of the buffer's old bytes, and the
// bytes read midway stay put while writing goes on past the buffer's room.
TEST(Bytes, WriterOverAReusedBufferHoldsOnlyItsOwnBytes) {
    std::vector<std::uint8_t> used(100, 0xEE);
    Byte_writer w(std::move(used));
    w.u8(7);
    w.str("");
    EXPECT_EQ(w.data(), (std::vector<std::uint8_t>{7, 0, 0, 0, 0}));
    const std::string long_text(300, 'x');
    w.str(long_text);
    w.u64(0x0102030405060708ull);
    const auto bytes = w.take();
    ASSERT_EQ(bytes.size(), 5u + 4 + 300 + 8);
    Byte_reader r(bytes.data(), bytes.size(), "t");
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.str(), "");
    EXPECT_EQ(r.str(), long_text);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    r.expect_end();

    Byte_writer again{std::vector<std::uint8_t>(bytes)};
    again.u32(1);
    EXPECT_EQ(again.take(), (std::vector<std::uint8_t>{1, 0, 0, 0}));
}
TEST(Codec, NumbersOutsideTheirRangeAreRefused) {
    const std::int64_t max = vq_number::max_raw;
    struct Case {
        std::int64_t raw;
        bool accepted;
    } cases[] = {
        {max, true},        {-max, true},       {max + 1, false},
        {-max - 1, false},  {INT64_MIN, false}, // would show as its own negation
        {INT64_MAX, false},
    };
    for (const std::uint32_t type : {variant::vt_number, variant::vt_currency}) {
        for (const auto& c : cases) {
            Byte_writer w;
            w.u32(type);
            w.u8(1);
            w.i64(c.raw);
            const auto bytes = w.take();
            Byte_reader r(bytes.data(), bytes.size(), "value");
            if (!c.accepted) {
                EXPECT_THROW((void)decode_value(r, nullptr), format_error) << c.raw;
                continue;
            }
            const variant v = decode_value(r, nullptr);
            ASSERT_EQ(v.GetType(), type) << c.raw;
            EXPECT_EQ(v.GetNumber()->GetRaw(), c.raw);
        }
    }
}
