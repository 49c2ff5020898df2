// Container documents and items without object servers, variants, and automation through dispatch and
// interface maps.
#include <afxole.h>

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::u16string w(const char* s) {
    return mfc::detail::utf8_to_utf16(s);
}

// ---- Initialisation and the application lock -------------------------------------------------------------

TEST(OleInit, CoInitializeCountsPerThreadAndNeverGoesNegative) {
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(mfc::detail::co_initialize_count(), 2);
        CoUninitialize();
        CoUninitialize();
        CoUninitialize(); // one too many
        EXPECT_EQ(mfc::detail::co_initialize_count(), 0);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();
}

TEST(OleInit, AfxOleInitGivesTheThreadAMessageFilterThatKeepsItsSettings) {
    std::thread([] {
        EXPECT_EQ(AfxOleGetMessageFilter(), nullptr);
        EXPECT_TRUE(AfxOleInit());
        EXPECT_TRUE(mfc::detail::ole_initialised());
        COleMessageFilter* filter = AfxOleGetMessageFilter();
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->IsRegistered());
        filter->EnableBusyDialog(FALSE);
        filter->EnableNotRespondingDialog(FALSE);
        EXPECT_TRUE(AfxOleInit()); // again: the same filter
        EXPECT_EQ(AfxOleGetMessageFilter(), filter);
        EXPECT_FALSE(filter->IsBusyDialogEnabled());
        EXPECT_FALSE(filter->IsNotRespondingDialogEnabled());
    }).join();
}

TEST(OleInit, UnbalancedUnlockDoesNotKeepTheApplicationAlive) {
    const long before = mfc::detail::ole_lock_count();
    AfxOleLockApp();
    AfxOleLockApp();
    EXPECT_EQ(mfc::detail::ole_lock_count(), before + 2);
    EXPECT_FALSE(AfxOleCanExitApp());
    for (int i = 0; i < 2 + static_cast<int>(before) + 3; ++i)
        AfxOleUnlockApp();
    EXPECT_EQ(mfc::detail::ole_lock_count(), 0);
    EXPECT_TRUE(AfxOleCanExitApp());
    AfxOleLockApp();
    EXPECT_EQ(mfc::detail::ole_lock_count(), 1);
    AfxOleUnlockApp();
}

// ---- Documents and items ---------------------------------------------------------------------------------

class TestOleDoc : public COleDocument {
public:
    TestOleDoc() { m_bAutoDelete = FALSE; }
};

std::vector<CDocItem*> items_of(const COleDocument& doc) {
    std::vector<CDocItem*> out;
    POSITION pos = doc.GetStartPosition();
    while (pos != nullptr)
        out.push_back(doc.GetNextItem(pos));
    return out;
}

TEST(OleDocument, ItemsJoinInOrderMoveBetweenDocumentsAndLeaveWhenDeleted) {
    TestOleDoc a, b;
    auto* first = new COleClientItem(&a);
    auto* second = new COleClientItem(&a);
    auto* third = new COleClientItem(&a);
    EXPECT_EQ(items_of(a), (std::vector<CDocItem*>{first, second, third}));
    EXPECT_EQ(second->GetDocument(), &a);

    b.AddItem(second); // an item belongs to one document only
    EXPECT_EQ(items_of(a), (std::vector<CDocItem*>{first, third}));
    EXPECT_EQ(items_of(b), (std::vector<CDocItem*>{second}));
    EXPECT_EQ(second->GetDocument(), &b);

    delete first; // leaves its document
    EXPECT_EQ(items_of(a), (std::vector<CDocItem*>{third}));

    third->Delete(); // empties, leaves, deletes itself
    EXPECT_EQ(a.GetItemCount(), 0);
    a.RemoveItem(second); // not a's: nothing happens
    EXPECT_EQ(second->GetDocument(), &b);
    // b deletes what it still holds; the sanitiser run proves nothing leaks.
}

// An item that holds nothing worth keeping.
class BlankItem : public CDocItem {
public:
    BOOL IsBlank() const override { return TRUE; }
};

TEST(OleDocument, ModifiedItemsMarkTheDocumentAndBlankItemsAreReported) {
    TestOleDoc doc;
    auto* item = new COleClientItem(&doc);
    EXPECT_FALSE(doc.HasBlankItems());
    auto* blank = new BlankItem;
    doc.AddItem(blank);
    EXPECT_TRUE(doc.HasBlankItems());
    // Client items are the only ones looked at for changes and verbs.
    POSITION pos = doc.GetStartPosition();
    EXPECT_EQ(doc.GetNextClientItem(pos), item);
    EXPECT_EQ(doc.GetNextClientItem(pos), nullptr);
    delete blank;
    EXPECT_FALSE(doc.HasBlankItems());
    doc.UpdateModifiedFlag();
    EXPECT_FALSE(doc.IsModified());

    item->SetExtent(CSize(2540, 1270));
    doc.UpdateModifiedFlag();
    EXPECT_TRUE(doc.IsModified());

    doc.SetModifiedFlag(FALSE);
    item->SetModified(FALSE);
    item->SetExtent(CSize(2540, 1270)); // the same extent is no change
    doc.UpdateModifiedFlag();
    EXPECT_FALSE(doc.IsModified());
    // Nothing modified: closing asks nothing.
    EXPECT_TRUE(doc.SaveModified());
}

TEST(OleDocument, PasteAndLinkCommandsAreDisabledWithoutServers) {
    TestOleDoc doc;
    new COleClientItem(&doc);
    struct RecordingUI : CCmdUI {
        void Enable(BOOL bOn) override {
            CCmdUI::Enable(bOn);
            enabled = bOn;
        }
        BOOL enabled = TRUE;
    };
    for (UINT id : {UINT(ID_EDIT_PASTE), UINT(ID_EDIT_PASTE_LINK), UINT(ID_OLE_EDIT_LINKS)}) {
        SCOPED_TRACE(id);
        RecordingUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(doc.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_FALSE(ui.enabled);
    }
}

// An item that takes no notice of changes, as a message handler does.
class QuietItem : public COleClientItem {
public:
    using COleClientItem::COleClientItem;
    void OnChange(OLE_NOTIFICATION, DWORD) override {}
};

TEST(OleClientItem, ChangesReachTheItemThroughOnChange) {
    TestOleDoc doc;
    auto* quiet = new QuietItem(&doc);
    quiet->SetExtent(CSize(100, 100));
    quiet->SetDrawAspect(DVASPECT_ICON);
    EXPECT_FALSE(quiet->IsModified());
    doc.UpdateModifiedFlag();
    EXPECT_FALSE(doc.IsModified());
    auto* item = new COleClientItem(&doc);
    item->SetDrawAspect(DVASPECT_ICON);
    EXPECT_TRUE(item->IsModified());
}

TEST(OleClientItem, ExtentBelongsToItsAspect) {
    TestOleDoc doc;
    auto* item = new COleClientItem(&doc);
    SIZE size{7, 7};
    EXPECT_FALSE(item->GetExtent(&size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);

    item->SetExtent(CSize(5000, 3000));
    ASSERT_TRUE(item->GetExtent(&size)); // -1: the current aspect
    EXPECT_EQ(size.cx, 5000);
    EXPECT_EQ(size.cy, 3000);
    EXPECT_TRUE(item->GetExtent(&size, DVASPECT_CONTENT));
    EXPECT_FALSE(item->GetExtent(&size, DVASPECT_ICON));

    item->SetExtent(CSize(-1, 10)); // refused: no negative extent
    ASSERT_TRUE(item->GetExtent(&size));
    EXPECT_EQ(size.cx, 5000);

    item->SetDrawAspect(DVASPECT_ICON);
    EXPECT_FALSE(item->GetExtent(&size));
    EXPECT_FALSE(item->GetExtent(nullptr));
}

TEST(OleClientItem, CreationAndRunningFailWithAStatusThatSaysWhy) {
    TestOleDoc doc;
    auto* item = new COleClientItem(&doc);
    struct Case {
        const char* name;
        BOOL (*call)(COleClientItem&);
        SCODE status;
        const char* mention;
    } cases[] = {
        {"from file", [](COleClientItem& i) { return i.CreateFromFile("/tmp/plan.xls"); },
         REGDB_E_CLASSNOTREG, "plan.xls"},
        {"link", [](COleClientItem& i) { return i.CreateLinkFromFile("/tmp/site.dwg"); }, REGDB_E_CLASSNOTREG,
         "site.dwg"},
        {"new item",
         [](COleClientItem& i) {
             CLSID id{};
             mfc::detail::guid_from_text("{13FB208B-1C46-48E7-B2EE-09BC3762F386}", id);
             return i.CreateNewItem(id);
         },
         REGDB_E_CLASSNOTREG, "{13FB208B-1C46-48E7-B2EE-09BC3762F386}"},
        {"update link", [](COleClientItem& i) { return i.UpdateLink(); }, OLE_E_BLANK, "link"},
        {"open verb", [](COleClientItem& i) { return i.DoVerb(OLEIVERB_OPEN, nullptr); }, OLE_E_BLANK,
         "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(*item));
        EXPECT_EQ(item->GetLastStatus(), c.status);
        const std::string text = static_cast<LPCTSTR>(item->GetLastStatusText());
        EXPECT_NE(text.find(c.mention), std::string::npos) << text;
        EXPECT_NE(text.find("no OLE server"), std::string::npos) << text;
        EXPECT_EQ(item->GetItemState(), COleClientItem::emptyState);
        EXPECT_EQ(item->GetType(), static_cast<OLE_OBJTYPE>(OT_UNKNOWN));
    }
    COleInsertDialog dlg(2);
    EXPECT_FALSE(dlg.CreateItem(item));
    EXPECT_FALSE(dlg.CreateItem(nullptr));
    CString type;
    item->GetUserType(USERCLASSTYPE_FULL, type);
    EXPECT_EQ(type, CString("Object"));
}

TEST(OleClientItem, DrawsAnEmptyFrameOverItsRectangle) {
    TestOleDoc doc;
    auto* item = new COleClientItem(&doc);
    const win32::Memory_dc memory{nullptr};
    const win32::Bitmap surface{::CreateBitmap(60, 40, 1, 32, nullptr)};
    const win32::Selection selected{memory.get(), surface.get()};
    HDC hdc = memory.get();
    RECT all{0, 0, 60, 40};
    ::FillRect(hdc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    CDC* dc = CDC::FromHandle(hdc);
    CRect bounds(10, 5, 50, 35);
    EXPECT_FALSE(item->Draw(dc, bounds)); // no picture of the object
    struct Point {
        int x, y;
        COLORREF expected;
    } points[] = {
        {10, 5, RGB(0, 0, 0)},        // frame corner
        {49, 34, RGB(0, 0, 0)},       // opposite corner, inside the rectangle
        {30, 5, RGB(0, 0, 0)},        // top edge
        {9, 5, RGB(255, 255, 255)},   // outside stays untouched
        {50, 35, RGB(255, 255, 255)}, // the rectangle excludes its far corner
        {12, 7, RGB(255, 255, 255)},  // no fill inside
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(::GetPixel(hdc, p.x, p.y), p.expected);
    }
    EXPECT_FALSE(item->Draw(dc, CRect(5, 5, 5, 20))); // empty rectangle: nothing drawn
    EXPECT_FALSE(item->Draw(nullptr, bounds));
    CDC::DeleteTempMap();
}

// ---- Variants --------------------------------------------------------------------------------------------

TEST(OleVariant, CoercionTable) {
    struct Case {
        const char* name;
        COleVariant from;
        VARTYPE to;
        HRESULT hr;
        double number;    // for numeric targets
        const char* text; // for VT_BSTR targets
    } cases[] = {
        {"long to double", COleVariant(42L), VT_R8, S_OK, 42, nullptr},
        {"text to long", COleVariant(" 17 "), VT_I4, S_OK, 17, nullptr},
        {"text to long rounds half even", COleVariant("2.5"), VT_I4, S_OK, 2, nullptr},
        {"text that is no number", COleVariant("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"empty text", COleVariant(""), VT_R8, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"long too big for short", COleVariant(40000L), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"negative to unsigned", COleVariant(-1L), VT_UI1, DISP_E_OVERFLOW, 0, nullptr},
        {"huge double to long", COleVariant(1e12), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"true text to bool", COleVariant("True"), VT_BOOL, S_OK, 1, nullptr},
        {"double to text", COleVariant(2.25), VT_BSTR, S_OK, 0, "2.25"},
        {"bool to text", COleVariant(1L, VT_BOOL), VT_BSTR, S_OK, 0, "True"},
        {"empty to long", COleVariant(), VT_I4, S_OK, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COleVariant out;
        const HRESULT hr = VariantChangeType(&out, &c.from, 0, c.to);
        EXPECT_EQ(hr, c.hr);
        if (FAILED(hr)) {
            EXPECT_EQ(out.vt, VT_EMPTY); // a failed coercion leaves the target as it was
            continue;
        }
        EXPECT_EQ(out.vt, c.to);
        if (c.text != nullptr)
            EXPECT_EQ(out.GetString(), CString(c.text));
        else
            EXPECT_DOUBLE_EQ(mfc::detail::number_of_scalar(out), c.number);
    }
}

TEST(OleVariant, TextsRoundTripAsUtf16AndCopiesAreIndependent) {
    const char* text = "Cantiere Łódź – fase 2";
    COleVariant a(text);
    ASSERT_EQ(a.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(a.bstrVal), w(text).size());
    COleVariant b = a;
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_TRUE(a == b);
    a = "other";
    EXPECT_EQ(b.GetString(), CString(text));
    const LONG count = 3; // a LONG and a plain int build a VT_I4 like a long does
    EXPECT_TRUE(COleVariant(count) == COleVariant(3L));
    EXPECT_TRUE(COleVariant(3) == COleVariant(3L));
    EXPECT_THROW(b.ChangeType(VT_I4), COleException);
    EXPECT_EQ(b.GetString(), CString(text)); // unchanged after the failure
    // A malformed byte becomes a replacement character rather than being dropped or read past.
    EXPECT_EQ(mfc::detail::utf8_to_utf16(std::string("a\xC3", 2)), w("a\xEF\xBF\xBD"));
}

TEST(OleGuid, TextFormsParseAndRejectMalformedOnes) {
    GUID g{};
    ASSERT_TRUE(mfc::detail::guid_from_text("{13FB208B-1C46-48E7-B2EE-09BC3762F386}", g));
    EXPECT_EQ(g.Data1, 0x13FB208Bu);
    EXPECT_EQ(g.Data4[7], 0x86);
    EXPECT_EQ(mfc::detail::guid_to_text(g), "{13FB208B-1C46-48E7-B2EE-09BC3762F386}");
    for (const char* bad :
         {"", "13FB208B-1C46-48E7-B2EE-09BC3762F386", "{13FB208B-1C46-48E7-B2EE-09BC3762F38G}",
          "{13FB208B+1C46-48E7-B2EE-09BC3762F386}", "{13FB208B-1C46-48E7-B2EE-09BC3762F3866}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(mfc::detail::guid_from_text(bad, g));
    }
    CLSID id{};
    EXPECT_EQ(CLSIDFromString(w("{00020400-0000-0000-C000-000000000046}").c_str(), &id), S_OK);
    EXPECT_TRUE(IsEqualIID(id, IID_IDispatch));
    EXPECT_EQ(CLSIDFromString(w("Excel.Application").c_str(), &id), E_INVALIDARG);
}

// ---- Dispatch and interface maps -------------------------------------------------------------------------

const IID IID_ITestCounter = {0x13FB208B, 0x1C46, 0x48E7, {0xB2, 0xEE, 0x09, 0xBC, 0x37, 0x62, 0xF3, 0x86}};
const IID IID_IOther = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

class CTestCounter : public CCmdTarget {
public:
    explicit CTestCounter(bool automation = true) {
        if (automation)
            EnableAutomation();
    }
    void OnFinalRelease() override { ++released; }

    long Subtract(long a, long b) { return a - b; }
    CString Greet(LPCTSTR who) { return CString("Ciao ") + who; }
    void Reset() { m_count = 0; }
    void Fail() { throw std::runtime_error("the counter is locked"); }
    double GetArea() { return m_area; }
    void SetArea(double v) { m_area = v; }
    void OnNameChanged() { ++nameChanges; }

    long m_count = 5;
    CString m_name;
    double m_area = 1.5;
    int nameChanges = 0;
    int released = 0;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// clang-format off
BEGIN_DISPATCH_MAP(CTestCounter, CCmdTarget)
    DISP_FUNCTION(CTestCounter, "Subtract", Subtract, VT_I4, VTS_I4 VTS_I4)
    DISP_FUNCTION(CTestCounter, "Greet", Greet, VT_BSTR, VTS_BSTR)
    DISP_FUNCTION(CTestCounter, "Reset", Reset, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CTestCounter, "Fail", Fail, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY(CTestCounter, "Count", m_count, VT_I4)
    DISP_PROPERTY_NOTIFY(CTestCounter, "Name", m_name, OnNameChanged, VT_BSTR)
    DISP_PROPERTY_EX(CTestCounter, "Area", GetArea, SetArea, VT_R8)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CTestCounter, CCmdTarget)
    INTERFACE_PART(CTestCounter, IID_ITestCounter, Dispatch)
END_INTERFACE_MAP()
// clang-format on

// A derived class adds a member and replaces one of the base's.
class CTestCounterEx : public CTestCounter {
public:
    long Subtract(long a, long b) { return 1000 + a - b; }
    long Twice(long a) { return 2 * a; }
    DECLARE_DISPATCH_MAP()
};

// clang-format off
BEGIN_DISPATCH_MAP(CTestCounterEx, CTestCounter)
    DISP_FUNCTION(CTestCounterEx, "Twice", Twice, VT_I4, VTS_I4)
    DISP_FUNCTION(CTestCounterEx, "Subtract", Subtract, VT_I4, VTS_I4 VTS_I4)
END_DISPATCH_MAP()
// clang-format on

DISPID id_of(IDispatch* d, const char* name) {
    std::u16string n = w(name);
    LPOLESTR names[] = {n.data()};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id), S_OK) << name;
    return id;
}

// Calls by name with the arguments in script order; the result in `out`.
HRESULT call(IDispatch* d, const char* name, WORD flags, std::vector<COleVariant> args, COleVariant* out,
             UINT* argErr = nullptr, EXCEPINFO* info = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                 static_cast<UINT>(args.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return d->Invoke(id_of(d, name), IID_NULL, 0x400, flags, &p, out, info, argErr);
}

TEST(OleDispatch, MembersAreFoundByNameAndCalledWithCoercedArguments) {
    CTestCounter counter;
    IDispatch* d = counter.GetIDispatch(FALSE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(d), &counter);

    struct Case {
        const char* name;
        WORD flags;
        std::vector<COleVariant> args;
        HRESULT hr;
        COleVariant result;
    } cases[] = {
        {"Subtract keeps argument order",
         DISPATCH_METHOD,
         {COleVariant(10L), COleVariant(3L)},
         S_OK,
         COleVariant(7L)},
        {"sUBTRACT ignores case",
         DISPATCH_METHOD,
         {COleVariant("10"), COleVariant(2.0)},
         S_OK,
         COleVariant(8L)},
        {"Greet", DISPATCH_METHOD, {COleVariant("Anna")}, S_OK, COleVariant("Ciao Anna")},
        {"Greet takes numbers as text", DISPATCH_METHOD, {COleVariant(12L)}, S_OK, COleVariant("Ciao 12")},
        {"Subtract with one argument",
         DISPATCH_METHOD,
         {COleVariant(1L)},
         DISP_E_BADPARAMCOUNT,
         COleVariant()},
        {"Subtract with a word",
         DISPATCH_METHOD,
         {COleVariant(1L), COleVariant("x")},
         DISP_E_TYPEMISMATCH,
         COleVariant()},
        {"Count read", DISPATCH_PROPERTYGET, {}, S_OK, COleVariant(5L)},
        {"Area read", DISPATCH_PROPERTYGET, {}, S_OK, COleVariant(1.5)},
        {"Count read with an argument",
         DISPATCH_PROPERTYGET,
         {COleVariant(1L)},
         DISP_E_BADPARAMCOUNT,
         COleVariant()},
        {"Reset put", DISPATCH_PROPERTYPUT, {COleVariant(1L)}, DISP_E_MEMBERNOTFOUND, COleVariant()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name).substr(0, std::string(c.name).find(' '));
        COleVariant out;
        EXPECT_EQ(call(d, name.c_str(), c.flags, c.args, &out), c.hr);
        EXPECT_TRUE(out == c.result) << "vt " << out.vt;
    }
}

TEST(OleDispatch, PropertiesAreWrittenThroughTheirMembersAndNotifications) {
    CTestCounter counter;
    IDispatch* d = counter.GetIDispatch(FALSE);
    EXPECT_EQ(call(d, "Count", DISPATCH_PROPERTYPUT, {COleVariant("41")}, nullptr), S_OK);
    EXPECT_EQ(counter.m_count, 41);
    EXPECT_EQ(call(d, "Name", DISPATCH_PROPERTYPUT, {COleVariant("Torre B")}, nullptr), S_OK);
    EXPECT_EQ(counter.m_name, CString("Torre B"));
    EXPECT_EQ(counter.nameChanges, 1);
    EXPECT_EQ(call(d, "Area", DISPATCH_PROPERTYPUT, {COleVariant(12L)}, nullptr), S_OK);
    EXPECT_DOUBLE_EQ(counter.m_area, 12.0);
    // A failed coercion changes nothing and tells which argument was wrong.
    UINT argErr = 99;
    EXPECT_EQ(call(d, "Count", DISPATCH_PROPERTYPUT, {COleVariant("many")}, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(counter.m_count, 41);
    EXPECT_EQ(call(d, "Reset", DISPATCH_METHOD, {}, nullptr), S_OK);
    EXPECT_EQ(counter.m_count, 0);
}

TEST(OleDispatch, FailuresOfTheCallReachTheCallerAsExceptionInformation) {
    CTestCounter counter;
    IDispatch* d = counter.GetIDispatch(FALSE);
    EXCEPINFO info{};
    COleVariant out;
    EXPECT_EQ(call(d, "Fail", DISPATCH_METHOD, {}, &out, nullptr, &info), DISP_E_EXCEPTION);
    ASSERT_NE(info.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(info.bstrDescription), w("the counter is locked"));
    SysFreeString(info.bstrDescription);

    std::u16string unknown = w("Explode");
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0x400, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    for (DISPID bad : {DISPID(0), DISPID(-5), DISPID(99), DISPID(0x70001)}) {
        SCOPED_TRACE(bad);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(d->Invoke(bad, IID_NULL, 0x400, DISPATCH_METHOD, &none, &out, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
}

TEST(OleDispatch, DerivedMapsComeFirstAndInheritTheRest) {
    CTestCounterEx counter;
    IDispatch* d = counter.GetIDispatch(FALSE);
    COleVariant out;
    EXPECT_EQ(call(d, "Subtract", DISPATCH_METHOD, {COleVariant(5L), COleVariant(1L)}, &out), S_OK);
    EXPECT_TRUE(out == COleVariant(1004L));
    EXPECT_EQ(call(d, "Twice", DISPATCH_METHOD, {COleVariant(21L)}, &out), S_OK);
    EXPECT_TRUE(out == COleVariant(42L));
    EXPECT_EQ(call(d, "Count", DISPATCH_PROPERTYGET, {}, &out), S_OK);
    EXPECT_TRUE(out == COleVariant(5L));
}

TEST(OleInterfaceMap, QueriesAnswerFromTheMapAndCountReferences) {
    CTestCounter counter;
    void* p = nullptr;
    EXPECT_EQ(counter.ExternalQueryInterface(&IID_ITestCounter, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(counter.GetIDispatch(FALSE)));
    void* q = nullptr;
    EXPECT_EQ(static_cast<IDispatch*>(p)->QueryInterface(IID_IDispatch, &q), S_OK);
    EXPECT_EQ(q, p);
    EXPECT_EQ(counter.ExternalQueryInterface(&IID_IOther, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    // Two references were handed out; releasing both brings the object back to its own one.
    static_cast<IDispatch*>(p)->Release();
    static_cast<IDispatch*>(p)->Release();
    EXPECT_EQ(counter.released, 0);
    EXPECT_EQ(counter.ExternalRelease(), 0u);
    EXPECT_EQ(counter.released, 1);

    CTestCounter plain(false);
    EXPECT_EQ(plain.GetIDispatch(TRUE), nullptr);
    EXPECT_EQ(plain.ExternalQueryInterface(&IID_IDispatch, &q), E_NOINTERFACE);
    EXPECT_EQ(plain.ExternalQueryInterface(&IID_ITestCounter, &q), E_NOINTERFACE);
    EXPECT_EQ(plain.ExternalQueryInterface(&IID_ITestCounter, nullptr), E_POINTER);
}

} // namespace
