#include "vqcore/vq_string.h"

#include "vqcore/address_sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every change made through one copy leaves the other copy's text as it was, and a text
// referenced once is changed in place.
TEST(VqStringSharing, ChangesThroughACopyNeverReachTheOther) {
    struct Case {
        const char* name;
        std::function<void(vq_string&)> change;
        const char* result;
    } cases[] = {
        {"SetAt", [](vq_string& s) { s.SetAt(0, 'X'); }, "Xlpha beta"},
        {"append", [](vq_string& s) { s += "!"; }, "alpha beta!"},
        {"replace", [](vq_string& s) { s.Replace("beta", "b"); }, "alpha b"},
        {"replace char", [](vq_string& s) { s.Replace('a', 'o'); }, "olpho beto"},
        {"trim right", [](vq_string& s) { s.TrimRight("ta"); }, "alpha be"},
        {"make upper", [](vq_string& s) { s.MakeUpper(); }, "ALPHA BETA"},
        {"buffer",
         [](vq_string& s) {
             s.GetBuffer(0)[1] = 'L';
             s.ReleaseBuffer();
         },
         "aLpha beta"},
        {"resize", [](vq_string& s) { s.Resize(3); }, "alp"},
        {"empty", [](vq_string& s) { s.Empty(); }, ""},
        {"insert", [](vq_string& s) { s.Insert(0, ">"); }, ">alpha beta"},
        {"delete", [](vq_string& s) { s.Delete(0, 6); }, "beta"},
    };
    for (const Case& c : cases) {
        vq_string original("alpha beta");
        vq_string copy(original);
        ASSERT_EQ(copy.GetData(), original.GetData()) << "copies share one buffer";
        EXPECT_EQ(original.GetData()->count.load(), 2);
        c.change(copy);
        EXPECT_EQ(original.str(), "alpha beta") << c.name;
        EXPECT_EQ(copy.str(), c.result) << c.name;
        if (original.GetData()) {
            EXPECT_TRUE(original.GetData()->is_one()) << c.name;
        }
    }
}

TEST(VqStringSharing, BufferReferencedOnceChangesInPlace) {
    vq_string s("abc");
    const string_data* before = s.GetData();
    ASSERT_TRUE(before->is_one());
    s.SetAt(1, 'X');
    s.Replace('a', 'A');
    EXPECT_EQ(s.GetData(), before);
    EXPECT_EQ(s.str(), "AXc");
}

TEST(VqStringSharing, CopiesAcrossThreadsKeepCountsRight) {
    const vq_string shared("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i) {
                vq_string a(shared);
                vq_string b = a;
                b += "x"; // takes a buffer of its own
                ASSERT_EQ(a.str(), "shared text");
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(shared.GetData()->is_one());
}

TEST(VqString, SelfReferencingAppendsAndAssignments) {
    vq_string s("ab");
    s += s;
    EXPECT_EQ(s.str(), "abab");
    s += s.c_str() + 2; // a pointer into its own buffer
    EXPECT_EQ(s.str(), "ababab");
    s = s.c_str() + 4;
    EXPECT_EQ(s.str(), "ab");
    vq_string t(s);
    t += t.c_str(); // shared buffer, appending its own text
    EXPECT_EQ(t.str(), "abab");
    EXPECT_EQ(s.str(), "ab");
}

TEST(VqString, EmptyTextHasNoBufferAndAGoodCString) {
    const vq_string cases[] = {vq_string(), vq_string(""), vq_string(static_cast<const char*>(nullptr)),
                               vq_string("x").Mid(5), vq_string("  ").Trim()};
    for (const vq_string& s : cases) {
        EXPECT_EQ(s.GetData(), nullptr);
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_STREQ(s.c_str(), "");
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(VqString, EditingRoutines) {
    struct Case {
        const char* name;
        std::function<vq_string()> run;
        const char* expected;
    } cases[] = {
        {"replace all, non-overlapping",
         [] {
             vq_string s("aaaa");
             s.Replace("aa", "b");
             return s;
         },
         "bb"},
        {"replace with longer",
         [] {
             vq_string s("a.b.c");
             s.Replace(".", "::");
             return s;
         },
         "a::b::c"},
        {"replace to nothing",
         [] {
             vq_string s("x-y-");
             s.Replace("-", nullptr);
             return s;
         },
         "xy"},
        {"trim blanks",
         [] {
             vq_string s(" \t x y \r\n");
             return s.Trim();
         },
         "x y"},
        {"trim left only",
         [] {
             vq_string s("  x ");
             return s.TrimLeft();
         },
         "x "},
        {"mid", [] { return vq_string("abcdef").Mid(2, 3); }, "cde"},
        {"mid past end", [] { return vq_string("abcdef").Mid(4, 10); }, "ef"},
        {"left too long", [] { return vq_string("abc").Left(10); }, "abc"},
        {"right", [] { return vq_string("abcdef").Right(2); }, "ef"},
        {"format",
         [] {
             vq_string s;
             s.Format("%s=%d", "n", 42);
             return s;
         },
         "n=42"},
        {"remove",
         [] {
             vq_string s("a,b,,c");
             s.Remove(',');
             return s;
         },
         "abc"},
        {"plus", [] { return vq_string("a") + "b" + vq_string("c") + 'd'; }, "abcd"},
        {"embedded zero kept", [] { return vq_string("a\0b", 3).Mid(2); }, "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run().str(), c.expected) << c.name;
}

TEST(VqString, Searching) {
    const vq_string s("path/to/file.txt");
    EXPECT_EQ(s.Find('/'), 4);
    EXPECT_EQ(s.Find('/', 5), 7);
    EXPECT_EQ(s.Find("file"), 8);
    EXPECT_EQ(s.Find("nope"), -1);
    EXPECT_EQ(s.Find("t", 100), -1);
    EXPECT_EQ(s.ReverseFind('/'), 7);
    EXPECT_EQ(s.FindOneOf(".!"), 12);
    EXPECT_EQ(s.GetAt(100), '\0');
}

TEST(VqString, BufferRoundTrip) {
    vq_string s;
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s.str(), "hello");
    EXPECT_EQ(s.GetLength(), 5);
    p = s.GetBuffer(20);
    std::memcpy(p + 5, " world", 6);
    s.ReleaseBuffer(11);
    EXPECT_EQ(s.str(), "hello world");
}

// A project holds a text or two per item (names, codes): a text that never grew takes a block no
// larger than its header of two words and its bytes ask for, rounded to 8 bytes: 16 bytes for up to 7
// bytes of text, 24 for up to 15, with no heap header beside it. The texts of a fresh thread lie side by
// side in the pool, their addresses that size apart. Under the address sanitizer they are heap blocks.
TEST(VqString, AShortTextTakesTheSmallestBlock) {
    for (int length = 1; length <= 31; ++length) {
        const std::size_t block = (8 + static_cast<std::size_t>(length) + 1 + 7) / 8 * 8;
        std::thread([&] {
            std::vector<vq_string> texts;
            texts.reserve(16);
            for (int i = 0; i < 16; ++i)
                texts.emplace_back(std::string(static_cast<std::size_t>(length), char('a' + i)));
            std::vector<std::uintptr_t> at;
            at.reserve(16);
            for (int i = 0; i < 16; ++i) {
                const vq_string& s = texts[static_cast<std::size_t>(i)];
                EXPECT_EQ(s.GetData()->capacity(), length);
                EXPECT_EQ(s.c_str()[length], '\0');
                EXPECT_EQ(s.str(), std::string(static_cast<std::size_t>(length), char('a' + i)));
                at.push_back(reinterpret_cast<std::uintptr_t>(s.GetData()));
            }
            if (VQ_ADDRESS_SANITIZED) {
                if (length <= 15) {
                    EXPECT_LE(malloc_usable_size(const_cast<string_data*>(texts[0].GetData())), 24u)
                        << length;
                }
                return;
            }
            std::sort(at.begin(), at.end());
            std::size_t closest = SIZE_MAX;
            for (std::size_t i = 1; i < at.size(); ++i)
                closest = std::min<std::size_t>(closest, at[i] - at[i - 1]);
            EXPECT_EQ(closest, block) << length;
        }).join();
    }
}

// A pooled text shortened in place (a shorter text assigned to it, a trim, a resize) and let go, texts
// made and let go on other threads than the ones that made them, and texts let go by a thread's own
// statics as it ends: every text keeps its bytes.
TEST(VqString, PooledTextsKeepTheirBytesAcrossThreads) {
    std::vector<vq_string> handed(4000);
    std::thread maker([&] {
        for (std::size_t i = 0; i < handed.size(); ++i)
            handed[i] = vq_string(std::to_string(i) + " handed over");
    });
    maker.join();
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            thread_local vq_string kept_to_the_end("let go as the thread ends");
            EXPECT_FALSE(kept_to_the_end.IsEmpty());
            std::vector<vq_string> mine;
            for (int round = 0; round < 50; ++round) {
                for (int i = 0; i < 200; ++i) {
                    vq_string s(std::string(static_cast<std::size_t>(1 + (i + round) % 50), char('a' + t)));
                    if (i % 3 == 0)
                        s = "short";
                    else if (i % 3 == 1)
                        s.Resize(2);
                    mine.push_back(s);
                }
                for (std::size_t i = static_cast<std::size_t>(t); i < handed.size(); i += 4)
                    if (round == 0) {
                        EXPECT_EQ(handed[i].str(), std::to_string(i) + " handed over");
                        handed[i].Empty();
                    }
                for (std::size_t i = mine.size() - 200; i < mine.size(); ++i) {
                    const int k = static_cast<int>(i % 200);
                    const auto length = static_cast<std::size_t>(1 + (k + round) % 50);
                    std::string want(length, char('a' + t));
                    if (k % 3 == 0)
                        want = "short";
                    else if (k % 3 == 1)
                        want.resize(2, ' ');
                    EXPECT_EQ(mine[i].str(), want);
                }
                if (round % 2)
                    mine.clear();
            }
        });
    for (auto& th : threads)
        th.join();
}

// A buffer made with room to spare keeps its room through shrinking and sharing: it grows in place
// again, and a copy still takes a buffer of its own on its first change.
TEST(VqString, ABufferWithSpareRoomKeepsItsRoom) {
    vq_string s;
    std::strcpy(s.GetBuffer(40), "abc");
    s.ReleaseBuffer();
    const string_data* room = s.GetData();
    EXPECT_EQ(room->capacity(), 40);
    EXPECT_TRUE(room->is_one());
    s += " and more text to fill the room";
    EXPECT_EQ(s.GetData(), room) << "grows in place";
    EXPECT_EQ(s.str(), "abc and more text to fill the room");
    vq_string copy(s);
    EXPECT_EQ(room->references(), 2);
    copy.SetAt(0, 'A');
    EXPECT_EQ(s.str(), "abc and more text to fill the room");
    EXPECT_EQ(copy.str(), "Abc and more text to fill the room");
    EXPECT_TRUE(room->is_one());
    s.Resize(2);
    s += "!";
    EXPECT_EQ(s.GetData(), room);
    EXPECT_EQ(s.str(), "ab!");
    // A short text cut and grown again keeps its bytes.
    vq_string t("fifteen letters");
    t.Resize(4);
    t += " and then some";
    EXPECT_EQ(t.str(), "fift and then some");
}

TEST(StringBuilder, CollectsPieces) {
    string_builder b;
    b << "n=" << 42L << ' ' << vq_string("x") << -7;
    EXPECT_EQ(b.str().str(), "n=42 x-7");
    b.Reset();
    EXPECT_EQ(b.GetLength(), 0);
}

TEST(StringArray, IndexedListWithCheckedIndexes) {
    string_array a;
    EXPECT_EQ(a.Add("one"), 0);
    EXPECT_EQ(a.Add("three"), 1);
    a.InsertAt(1, "two");
    a.InsertAt(10, "four"); // past the end appends
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[1].str(), "two");
    EXPECT_EQ(a.Find("three"), 2);
    EXPECT_EQ(a.Find("THREE"), -1);
    a.RemoveAt(0, 2);
    EXPECT_EQ(a[0].str(), "three");
    EXPECT_THROW(a.GetAt(2), std::out_of_range);
    EXPECT_THROW(a.RemoveAt(1, 5), std::out_of_range);
    a.SetSize(3);
    EXPECT_TRUE(a[2].IsEmpty());
}

} // namespace

namespace {

TEST(SettingsText, FieldsBySeparator) {
    struct Case {
        const char* text;
        int index;
        char sep;
        const char* str;
        long number;
    } cases[] = {
        {"1;255;x", 0, ';', "1", 1},
        {"1;255;x", 1, ';', "255", 255},
        {"1;255;x", 2, ';', "x", 0},
        {"1;255;x", 3, ';', "", 0},
        {"1;;3", 1, ';', "", 0},
        {"-7;12abc", 1, ';', "12abc", 12},
        {"-7;12abc", 0, ';', "-7", -7},
        {"a\nb\nc", 2, '\n', "c", 0},
        {nullptr, 0, ';', "", 0},
        {"abc", -1, ';', "", 0},
        {"", 0, ';', "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractStrSubValue(c.text, c.index, c.sep).str(), c.str)
            << (c.text ? c.text : "(null)") << " #" << c.index;
        EXPECT_EQ(ExtractLongSubValue(c.text, c.index, c.sep), c.number)
            << (c.text ? c.text : "(null)") << " #" << c.index;
    }
}

TEST(SettingsText, HexAndStableHash) {
    EXPECT_EQ(hex2int("1F"), 0x1Fu);
    EXPECT_EQ(hex2int("0xff00"), 0xFF00u);
    EXPECT_EQ(hex2int("abz"), 0xABu);
    EXPECT_EQ(hex2int("zz"), 0u);
    EXPECT_EQ(hex2int(nullptr), 0u);
    EXPECT_EQ(hex2int("123456789"), 0x23456789u);
    // Saved values: the hash of a text is fixed for good.
    EXPECT_EQ(String_hash_32::get_hash_value(vq_string("a")), 0xE40C292Cu);
    EXPECT_EQ(String_hash_32::get_hash_value(vq_string("foobar")), 0xBF9CF968u);
    EXPECT_EQ(String_hash_32::get_hash_value(vq_string()), 0u);
}

} // namespace
