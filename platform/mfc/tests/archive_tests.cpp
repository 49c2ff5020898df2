// Archives: round trips over memory and disk files, the byte layout, buffering and end of file.
#include <afx.h>

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> bytes_of(CMemFile& f) {
    const ULONGLONG n = f.GetLength();
    std::vector<BYTE> out(static_cast<size_t>(n));
    f.SeekToBegin();
    f.Read(out.data(), static_cast<UINT>(n));
    return out;
}

template <class T> std::vector<BYTE> stored(const T& value) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << value;
        ar.Close();
    }
    return bytes_of(f);
}

TEST(ArchiveLayout, LittleEndianAtDeclaredWidths) {
    const struct {
        const char* what;
        std::vector<BYTE> got;
        std::vector<BYTE> expected;
    } cases[] = {
        {"BYTE", stored(BYTE{0xAB}), {0xAB}},
        {"WORD", stored(WORD{0x1234}), {0x34, 0x12}},
        {"int", stored(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"DWORD", stored(DWORD{0x01020304}), {4, 3, 2, 1}},
        {"long is 32 bits", stored(-1L), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unsigned long is 32 bits", stored(0x80000000UL), {0, 0, 0, 0x80}},
        {"long long is 64 bits", stored(1LL), {1, 0, 0, 0, 0, 0, 0, 0}},
        {"double", stored(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"short text: byte length", stored(CString("ab")), {2, 'a', 'b'}},
        {"empty text", stored(CString()), {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ArchiveLayout, TextLengthPrefixesAtTheirLimits) {
    const struct {
        int length;
        std::vector<BYTE> prefix;
    } cases[] = {
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const CString text('q', c.length);
        const std::vector<BYTE> out = stored(text);
        ASSERT_EQ(out.size(), c.prefix.size() + static_cast<size_t>(c.length)) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.length;

        CMemFile f;
        f.Write(out.data(), static_cast<UINT>(out.size()));
        f.SeekToBegin();
        CArchive ar(&f, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(back, text) << c.length;
    }
}

TEST(ArchiveLayout, LongsOutside32BitsAreRefused) {
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    EXPECT_NO_THROW(ar << 0xFFFFFFFFL); // a DWORD value held in a long
    EXPECT_THROW(ar << 0x100000000L, CArchiveException);
    EXPECT_THROW(ar << static_cast<unsigned long>(0x100000000ULL), CArchiveException);
}

class ArchiveFileTest : public TempDirTest {};

TEST_F(ArchiveFileTest, RoundTripThroughADiskFile) {
    const std::string name = path("round.bin");
    {
        CFile f(name.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << BYTE{7} << WORD{65535} << -123456 << 4000000000UL << -5L << 1.5f << -2.25 << CString("Attività")
           << 9007199254740993LL;
        for (int i = 0; i < 3000; ++i) // crosses several buffer fills
            ar << i;
        ar.Close();
    }
    CFile f(name.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    BYTE b;
    WORD w;
    int i;
    unsigned long ul;
    long l;
    float fl;
    double d;
    CString s;
    long long ll;
    ar >> b >> w >> i >> ul >> l >> fl >> d >> s >> ll;
    EXPECT_EQ(b, 7);
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(ul, 4000000000UL);
    EXPECT_EQ(l, -5L);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(s, "Attività");
    EXPECT_EQ(ll, 9007199254740993LL);
    for (int k = 0; k < 3000; ++k) {
        ar >> i;
        ASSERT_EQ(i, k);
    }
    EXPECT_THROW(ar >> i, CArchiveException);
}

TEST(ArchiveBehaviour, WritesStayBufferedUntilFlushOrClose) {
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    ar << 1 << 2;
    EXPECT_EQ(f.GetLength(), 0u);
    ar.Flush();
    EXPECT_EQ(f.GetLength(), 8u);
    ar << 3;
    {
        // Destroying an unclosed storing archive still writes what it holds.
        CMemFile g;
        {
            CArchive scoped(&g, CArchive::store);
            scoped << 9;
        }
        EXPECT_EQ(g.GetLength(), 4u);
    }
    ar.Close();
    EXPECT_EQ(f.GetLength(), 12u);
    EXPECT_EQ(ar.GetFile(), nullptr);
}

TEST(ArchiveBehaviour, FieldsCanBePatchedAfterAFlush) {
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    ar << 1L;
    ar.Flush();
    const ULONGLONG countAt = f.GetPosition();
    ar << 0L << 7L << 8L; // count filled in afterwards
    ar.Flush();
    const ULONGLONG end = f.GetPosition();
    f.Seek(static_cast<LONGLONG>(countAt), CFile::begin);
    ar << 2L;
    ar.Flush();
    f.Seek(static_cast<LONGLONG>(end), CFile::begin);
    ar << 9L;
    ar.Close();
    f.SeekToBegin();
    CArchive in(&f, CArchive::load);
    long v[5];
    in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
    EXPECT_EQ(std::vector<long>(v, v + 5), (std::vector<long>{1, 2, 7, 8, 9}));
}

TEST(ArchiveBehaviour, EndOfFileThrowsAndKeepsWhatWasRead) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << 3L << 10L << 20L; // claims three records, holds two
    }
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    long count = 0;
    std::vector<long> records;
    try {
        ar >> count;
        for (long k = 0; k < count; ++k) {
            long v;
            ar >> v;
            records.push_back(v);
        }
        ADD_FAILURE() << "a short blob must end in end-of-file";
    } catch (CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_EQ(records, (std::vector<long>{10, 20}));
}

TEST(ArchiveBehaviour, DamagedInputEndsInEndOfFile) {
    const struct {
        const char* what;
        std::vector<BYTE> data;
    } cases[] = {
        {"half an int", {1, 2}},
        {"text longer than the file", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"text prefix cut short", {0xFF, 0x10}},
    };
    for (const auto& c : cases) {
        CMemFile f;
        f.Write(c.data.data(), static_cast<UINT>(c.data.size()));
        f.SeekToBegin();
        CArchive ar(&f, CArchive::load);
        CString s("unchanged");
        int i = 0;
        try {
            if (c.data.size() == 2 && c.data[0] == 1)
                ar >> i;
            else
                ar >> s;
            ADD_FAILURE() << c.what;
        } catch (CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << c.what;
        }
        EXPECT_EQ(s, "unchanged") << c.what;
    }
}

TEST(ArchiveBehaviour, WrongDirectionAndReadAtEnd) {
    CMemFile f;
    f.Write("abc", 3);
    f.SeekToBegin();
    CArchive in(&f, CArchive::load);
    EXPECT_THROW(in << 1, CArchiveException);
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, 8), 3u); // Read answers short at the end, without exception
    CArchive out(&f, CArchive::store);
    int i;
    EXPECT_THROW(out >> i, CArchiveException);
    out.Abort();
}

TEST(ArchiveBehaviour, LoadingFlushPutsTheFileAtTheReadPosition) {
    CMemFile f;
    for (int i = 0; i < 10; ++i)
        f.Write(&i, sizeof i);
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    int first;
    ar >> first;
    EXPECT_EQ(f.GetPosition(), 40u); // the archive read ahead
    ar.Flush();
    EXPECT_EQ(f.GetPosition(), 4u);
}

} // namespace
