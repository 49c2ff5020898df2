// Arrays, lists and hash maps: growth and index checks, list positions, map hashing and iteration order.
#include <afxcoll.h>
#include <afxtempl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

template <class A> std::vector<int> items(const A& a) {
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(static_cast<int>(a[i]));
    return v;
}

TEST(CArrayTest, InsertRemoveAndGrow) {
    CArray<long, long> a;
    for (long v : {1L, 2L, 3L})
        a.Add(v);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ(items(a), (std::vector<int>{1, 9, 9, 2, 3}));
    a.RemoveAt(0, 3);
    EXPECT_EQ(items(a), (std::vector<int>{2, 3}));
    a.SetAtGrow(4, 7); // the gap is default-filled
    EXPECT_EQ(items(a), (std::vector<int>{2, 3, 0, 0, 7}));
    a.InsertAt(7, 5); // past the end: grows up to the index
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(a[7], 5);
    a.SetSize(2);
    EXPECT_EQ(a.GetUpperBound(), 1);

    CArray<long, long> b;
    b.Add(8);
    a.InsertAt(1, &b);
    a.Append(a); // appending to itself doubles it
    EXPECT_EQ(items(a), (std::vector<int>{2, 8, 3, 2, 8, 3}));
}

TEST(CArrayTest, AddingAnElementOfTheSameArraySurvivesRegrowth) {
    CStringArray a;
    a.Add("first");
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]);
    EXPECT_EQ(a.GetSize(), 101);
    EXPECT_EQ(a[100], "first");
}

TEST(CArrayTest, OutOfRangeAccessThrows) {
    CPtrArray a;
    a.Add(nullptr);
    EXPECT_THROW(a.GetAt(1), std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    EXPECT_THROW(a.RemoveAt(0, 2), std::out_of_range);
    EXPECT_THROW(a.SetAtGrow(-1, nullptr), std::out_of_range);
    EXPECT_NO_THROW(a.RemoveAt(0));
    EXPECT_TRUE(a.IsEmpty());
}

TEST(CListTest, PositionsInsertRemoveAndFind) {
    CList<int, int> l;
    l.AddTail(2);
    POSITION four = l.AddTail(4);
    l.AddHead(1);
    l.InsertBefore(four, 3);
    l.InsertAfter(four, 5);
    std::vector<int> forward;
    for (POSITION p = l.GetHeadPosition(); p != nullptr;)
        forward.push_back(l.GetNext(p));
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 5}));

    std::vector<int> backward;
    for (POSITION p = l.GetTailPosition(); p != nullptr;)
        backward.push_back(l.GetPrev(p));
    EXPECT_EQ(backward, (std::vector<int>{5, 4, 3, 2, 1}));

    EXPECT_EQ(l.Find(4), four);
    EXPECT_EQ(l.Find(4, four), nullptr); // search starts after the position
    EXPECT_EQ(l.GetAt(l.FindIndex(2)), 3);
    EXPECT_EQ(l.FindIndex(5), nullptr);
    l.RemoveAt(four);
    EXPECT_EQ(l.RemoveHead(), 1);
    EXPECT_EQ(l.RemoveTail(), 5);
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetHead(), 2);
    EXPECT_EQ(l.GetTail(), 3);

    CList<int, int> front;
    front.AddTail(-1);
    front.AddTail(0);
    l.AddHead(&front); // keeps the added list's order
    EXPECT_EQ(l.GetHead(), -1);
    EXPECT_EQ(l.GetAt(l.FindIndex(1)), 0);

    l.RemoveAll();
    EXPECT_THROW(l.RemoveHead(), std::out_of_range);
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
}

TEST(CListTest, StringListFindsByContent) {
    CStringList l;
    l.AddTail("alpha");
    l.AddTail(CString("beta"));
    EXPECT_NE(l.Find(CString("be") + "ta"), nullptr);
    EXPECT_EQ(l.Find("gamma"), nullptr);
}

TEST(CMapTest, HashesAsTheProgramFilesExpect) {
    const struct {
        const char* what;
        UINT got;
        UINT expected;
    } cases[] = {
        {"integer shifted right by 4", HashKey<long>(0x1234), 0x123u},
        {"negative integer on its 32 bits", HashKey<long>(-1), 0x0FFFFFFFu},
        {"text h*33+c", HashKey<LPCTSTR>("ab"), 97u * 33u + 98u},
        {"text with a signed high byte", HashKey<LPCTSTR>("\xFF"), static_cast<UINT>(-1)},
        {"CString like text", HashKey<const CString&>(CString("ab")), 97u * 33u + 98u},
        {"pointer shifted right by 4", HashKey<void*>(reinterpret_cast<void*>(0x100)), 0x10u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(CMapTest, IteratesByBucketThenNewestFirst) {
    CMap<long, long, int, int> m;
    m.InitHashTable(5);
    // Keys 16*k land in bucket k % 5: 16 and 96 share bucket 1, 32 is in bucket 2, 64 in bucket 4.
    m[96] = 1;
    m[64] = 2;
    m[16] = 3;
    m[32] = 4;
    std::vector<long> order;
    for (POSITION p = m.GetStartPosition(); p != nullptr;) {
        long k;
        int v;
        m.GetNextAssoc(p, k, v);
        order.push_back(k);
    }
    EXPECT_EQ(order, (std::vector<long>{16, 96, 32, 64}));
}

TEST(CMapTest, LookupSetRemoveAndTableLife) {
    CMap<long, long, int, int> m(10);
    EXPECT_EQ(m.GetHashTableSize(), 17u);
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    m.InitHashTable(5003);
    m.SetAt(7, 70);
    m[7] = 71;          // replaces, never duplicates
    m.InitHashTable(3); // ignored once entries exist
    EXPECT_EQ(m.GetHashTableSize(), 5003u);
    EXPECT_EQ(m.GetCount(), 1);
    int v = 0;
    EXPECT_TRUE(m.Lookup(7, v));
    EXPECT_EQ(v, 71);
    EXPECT_FALSE(m.Lookup(8, v));
    EXPECT_FALSE(m.RemoveKey(8));
    EXPECT_TRUE(m.RemoveKey(7));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    m[1] = 1; // the freed table comes back on the next insertion
    EXPECT_TRUE(m.Lookup(1, v));
}

TEST(CMapTest, StringKeysCompareByContent) {
    CMapStringToPtr m;
    m.InitHashTable(10);
    int target = 0;
    char key[] = "Activity";
    m.SetAt(key, &target);
    key[0] = 'X'; // the map keeps its own copy of the key
    void* found = nullptr;
    EXPECT_TRUE(m.Lookup(CString("Activ") + "ity", found));
    EXPECT_EQ(found, &target);
    EXPECT_FALSE(m.Lookup("Xctivity", found));
    EXPECT_FALSE(m.Lookup(static_cast<LPCTSTR>(nullptr), found)); // a null key is the empty text

    CMapStringToString names;
    names["a"] = "1";
    CString out;
    EXPECT_TRUE(names.Lookup("a", out));
    EXPECT_EQ(out, "1");
}

} // namespace
