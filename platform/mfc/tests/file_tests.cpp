// Disk files, memory files and directory searches.
#include <afx.h>

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class FileTest : public TempDirTest {
protected:
    void write_text(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
    std::string read_text(const std::string& name) {
        std::ifstream in(path(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(FileTest, OpenModesCreateTruncateOrKeep) {
    write_text("a.txt", "0123456789");
    const struct {
        const char* what;
        UINT flags;
        ULONGLONG length;
    } cases[] = {
        {"read keeps", CFile::modeRead, 10},
        {"create truncates", CFile::modeCreate | CFile::modeWrite, 0},
        {"no-truncate keeps", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, 10},
    };
    for (const auto& c : cases) {
        write_text("a.txt", "0123456789");
        CFile f;
        ASSERT_TRUE(f.Open(path("a.txt").c_str(), c.flags)) << c.what;
        EXPECT_EQ(f.GetLength(), c.length) << c.what;
    }
}

TEST_F(FileTest, FailedOpensReportTheCause) {
    ::mkdir(path("dir").c_str(), 0755);
    const struct {
        const char* what;
        std::string name;
        UINT flags;
        int cause;
    } cases[] = {
        {"missing file", path("missing.bin"), CFile::modeRead, CFileException::fileNotFound},
        {"directory", path("dir"), CFile::modeRead, CFileException::accessDenied},
        {"missing folder", path("nowhere/x.bin"), CFile::modeCreate | CFile::modeWrite,
         CFileException::badPath},
        {"empty name", "", CFile::modeRead, CFileException::badPath},
    };
    for (const auto& c : cases) {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.name.c_str(), c.flags, &e)) << c.what;
        EXPECT_EQ(e.m_cause, c.cause) << c.what;
        EXPECT_FALSE(f.IsOpen()) << c.what;
    }
    EXPECT_THROW(CFile(path("missing.bin").c_str(), CFile::modeRead), CFileException);
}

TEST_F(FileTest, WindowsStylePathsReachTheSameFile) {
    write_text("Plan.txt", "abc");
    std::string windows = path("Plan.txt");
    for (char& ch : windows)
        if (ch == '/')
            ch = '\\';
    CFile f;
    ASSERT_TRUE(f.Open(("C:" + windows).c_str(), CFile::modeRead | CFile::shareDenyWrite));
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 10), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(f.GetFileName(), "Plan.txt");
    EXPECT_EQ(f.GetFileTitle(), "Plan");
}

TEST_F(FileTest, ReadWriteSeekAndLength) {
    CFile f(path("b.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetPosition(), 11u);
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.Read(buf, 5), 0u); // end of file is not an error for Read
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
    f.Close();
    EXPECT_EQ(read_text("b.bin"), "hello");
    EXPECT_THROW(f.Write("x", 1), CFileException);
}

TEST_F(FileTest, SharingModesExcludeOtherOpeners) {
    write_text("s.bin", "x");
    const std::string name = path("s.bin");
    const struct {
        const char* what;
        UINT first;
        UINT second;
        bool secondOpens;
    } cases[] = {
        {"exclusive keeps readers out", CFile::modeReadWrite | CFile::shareExclusive,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"deny-none readers share", CFile::modeRead | CFile::shareDenyNone,
         CFile::modeRead | CFile::shareDenyNone, true},
        {"deny-write readers share", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeRead | CFile::shareDenyWrite, true},
        {"deny-write reader keeps a deny-write writer out", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeWrite | CFile::shareDenyWrite, false},
    };
    for (const auto& c : cases) {
        CFile first;
        ASSERT_TRUE(first.Open(name.c_str(), c.first)) << c.what;
        CFile second;
        CFileException e;
        EXPECT_EQ(second.Open(name.c_str(), c.second, &e) != FALSE, c.secondOpens) << c.what;
        if (!c.secondOpens) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation) << c.what;
        }
    }
    // A refused create must not have emptied the file under its owner.
    CFile owner(name.c_str(), CFile::modeRead | CFile::shareExclusive);
    CFile intruder;
    EXPECT_FALSE(intruder.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    EXPECT_EQ(owner.GetLength(), 1u);
}

TEST_F(FileTest, RemoveRenameAndStatus) {
    write_text("old.txt", "1");
    write_text("taken.txt", "2");
    EXPECT_THROW(CFile::Rename(path("old.txt").c_str(), path("taken.txt").c_str()), CFileException);
    EXPECT_EQ(read_text("taken.txt"), "2");
    CFile::Rename(path("old.txt").c_str(), path("new.txt").c_str());
    EXPECT_EQ(read_text("new.txt"), "1");

    ::chmod(path("new.txt").c_str(), 0444);
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path("new.txt").c_str(), st));
    EXPECT_EQ(st.m_size, 1u);
    EXPECT_TRUE(st.m_attribute & CFile::readOnly);
    EXPECT_FALSE(CFile::GetStatus(path("none.txt").c_str(), st));

    CFile::Remove(path("new.txt").c_str());
    try {
        CFile::Remove(path("new.txt").c_str());
        ADD_FAILURE() << "removing a missing file must throw";
    } catch (CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

TEST(MemFileTest, GrowsReadsAndDetaches) {
    CMemFile f(16);
    f.Write("abc", 3);
    f.Seek(6, CFile::begin);
    f.Write("z", 1); // the gap reads back as zeros
    EXPECT_EQ(f.GetLength(), 7u);
    f.SeekToBegin();
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 7u);
    EXPECT_EQ(std::memcmp(buf, "abc\0\0\0z", 7), 0);
    EXPECT_THROW(f.Seek(-8, CFile::current), CFileException);

    const ULONGLONG length = f.GetLength();
    BYTE* block = f.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[6], 'z');
    std::free(block);
    EXPECT_EQ(f.GetLength(), 0u);
    EXPECT_EQ(length, 7u);
    f.Write("again", 5); // usable after a detach
    EXPECT_EQ(f.GetLength(), 5u);
}

TEST(MemFileTest, AttachedBuffersStayTheCallers) {
    BYTE fixed[4] = {'w', 'x', 'y', 'z'};
    CMemFile reader(fixed, sizeof fixed); // no growth: the file is the buffer
    EXPECT_EQ(reader.GetLength(), 4u);
    reader.Seek(0, CFile::end);
    EXPECT_THROW(reader.Write("!", 1), CMemoryException);

    BYTE start[4] = {};
    CMemFile writer(start, sizeof start, 8); // growth allowed: the file starts empty
    EXPECT_EQ(writer.GetLength(), 0u);
    writer.Write("0123456789", 10);
    EXPECT_EQ(std::memcmp(start, "\0\0\0\0", 4), 0); // moved out, not written over the caller's end
    BYTE* block = writer.Detach();
    EXPECT_NE(block, start);
    EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0);
    std::free(block);
}

class FileFindTest : public FileTest {};

TEST_F(FileFindTest, MatchesWildcardsInNameOrder) {
    for (const char* name : {"b.QVP", "a.qvp", "c.txt", "noext"})
        write_text(name, "1");
    ::chmod(path("b.QVP").c_str(), 0444);
    const struct {
        const char* what;
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"extension, any case", "*.qvp", {"a.qvp", "b.QVP"}},
        {"star-dot-star is everything", "*.*", {".", "..", "a.qvp", "b.QVP", "c.txt", "noext"}},
        {"question mark", "?.txt", {"c.txt"}},
        {"exact name", "noext", {"noext"}},
        {"nothing", "*.doc", {}},
    };
    for (const auto& c : cases) {
        CFileFind find;
        std::vector<std::string> got;
        BOOL more = find.FindFile((m_dir.string() + "/" + c.pattern).c_str());
        EXPECT_EQ(more != FALSE, !c.names.empty()) << c.what;
        while (more) {
            more = find.FindNextFile();
            got.emplace_back(find.GetFileName());
        }
        EXPECT_EQ(got, c.names) << c.what;
    }

    CFileFind find;
    ASSERT_TRUE(find.FindFile((m_dir.string() + "\\b.qvp").c_str()));
    EXPECT_FALSE(find.FindNextFile()); // the last entry: still current
    EXPECT_EQ(find.GetFileName(), "b.QVP");
    EXPECT_EQ(find.GetFilePath(), (m_dir.string() + "\\b.QVP").c_str());
    EXPECT_EQ(find.GetFileTitle(), "b");
    EXPECT_TRUE(find.MatchesMask(FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(find.IsDirectory());
    EXPECT_EQ(find.GetLength(), 1u);
}

} // namespace
