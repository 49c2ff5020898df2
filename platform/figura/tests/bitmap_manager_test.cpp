// The model's bitmaps by key and by name: the first entered for a key or a name is kept, a document
// reads its model's "Bitmap" items when its interface is refreshed, and the grids' lookups by key find
// them.
#include "figura/CBitmapManager.h"
#include "vqcore/string_collate.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/icon_manager.h"
#include "figura/multi_icon.h"
#include <strings.h>

#include "vqkernel/tests/kernel_fixture.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/pictures.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

vq_memory block_of(const std::string& bytes) {
    return vq_memory(bytes.data(), bytes.size());
}

std::string bytes_of(const vq_memory& m) {
    return std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize());
}

TEST(BitmapManager, TheFirstBitmapOfAKeyOrANameIsKept) {
    struct Entry {
        long id;
        const char* name;
        const char* bytes;
    };
    const struct {
        const char* name;
        std::vector<Entry> entries;
        long id;                // looked up by key: the bytes found, "" for none
        const char* by_id;
        const char* looked_name; // looked up by name
        const char* by_name;
    } cases[] = {
        {"one bitmap by both keys", {{5, "Logo", "L"}}, 5, "L", "Logo", "L"},
        {"the same key twice: the second is not entered, not even by its name",
         {{5, "Logo", "L"}, {5, "Other", "O"}},
         5,
         "L",
         "Other",
         ""},
        {"the same name twice: the second is not entered by its key either",
         {{5, "Logo", "L"}, {6, "Logo", "O"}},
         6,
         "",
         "Logo",
         "L"},
        {"a name nobody carries", {{5, "Logo", "L"}}, 7, "", "Nobody", ""},
        {"unnamed bitmaps are all kept by their keys", {{5, "", "A"}, {6, "", "B"}}, 6, "B", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmapManager bitmaps;
        for (const Entry& e : c.entries)
            bitmaps.AddBitmap(e.id, e.name, block_of(e.bytes));
        vq_memory found = block_of("untouched");
        EXPECT_EQ(bitmaps.GetBitmapById(c.id, found), *c.by_id != '\0');
        EXPECT_EQ(bytes_of(found), *c.by_id != '\0' ? c.by_id : "untouched") << "a miss leaves the out value";
        found = block_of("untouched");
        EXPECT_EQ(bitmaps.GetBitmapByName(c.looked_name, found), *c.by_name != '\0');
        EXPECT_EQ(bytes_of(found), *c.by_name != '\0' ? c.by_name : "untouched");
        bitmaps.RemoveAll();
        EXPECT_EQ(bitmaps.GetCount(), 0);
    }
}

// Names are one key by the program's collation: under one that ignores case, "LOGO" is the name
// "Logo" already holds.
TEST(BitmapManager, NamesAreTheSameKeyByTheCollation) {
    const string_collate_function saved = string_collate_fun;
    string_collate_fun = [](const char* a, const char* b) { return ::strcasecmp(a, b); };
    CBitmapManager bitmaps;
    bitmaps.AddBitmap(1, "Logo", block_of("L"));
    bitmaps.AddBitmap(2, "LOGO", block_of("O"));
    bitmaps.AddBitmap(3, "Logos", block_of("S"));
    string_collate_fun = saved;
    vq_memory found;
    EXPECT_FALSE(bitmaps.GetBitmapById(2, found)) << "the name was held: not entered at all";
    EXPECT_TRUE(bitmaps.GetBitmapById(3, found)) << "another length is another name";
    EXPECT_EQ(bitmaps.GetCount(), 2);
}

class Model_bitmaps : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        bitmap_type = qEngine_resources::instance().create_type(0x40400230, CBitmapManager::type_name);
        name_no = bitmap_type->add_property("Name", variant::vt_string);
        bitmap_no = bitmap_type->add_property("Bitmap", variant::vt_memory);
        key_no = bitmap_type->add_property("Key", variant::vt_long);
    }
    qItem* add(long key, const char* name, const std::string& bytes) {
        qItem* item = qEngine_resources::instance().create_item(thread, bitmap_type);
        item->set_property(thread, key_no, variant(key));
        item->set_property(thread, name_no, variant(name));
        if (!bytes.empty())
            item->set_property(thread, bitmap_no, variant(block_of(bytes)));
        return item;
    }
    qType* bitmap_type = nullptr;
    int name_no = -1, bitmap_no = -1, key_no = -1;
};

// The document reads its model's bitmaps afresh on each reload: the grids find them by key as DIBs,
// bitmaps given before go, and items changed since are read again.
TEST_F(Model_bitmaps, TheDocumentReadsItsModelsBitmapsOnEachReload) {
    CZadIvoruDoc doc;
    doc.SetBitmap(9, block_of("given"));
    add(5, "Logo", "BM-logo");
    add(5, "Duplicate", "BM-dup");
    qItem* plan = add(7, "Plan", "BM-plan");
    add(8, "Empty", "");
    doc.ReloadBitmaps();
    vq_memory out;
    EXPECT_FALSE(doc.GetBitmapById(9, out)) << "what was given before the reload went";
    ASSERT_TRUE(doc.GetBitmapById(5, out));
    EXPECT_EQ(bytes_of(out), "BM-logo");
    EXPECT_EQ(out.GetType(), vq_memory::type_bitmap);
    EXPECT_TRUE(doc.GetBitmapManager().GetBitmapByName("Plan", out));
    EXPECT_FALSE(doc.GetBitmapManager().GetBitmapByName("Duplicate", out));
    ASSERT_TRUE(doc.GetBitmapById(8, out)) << "an item without a bitmap reads as an empty one";
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(doc.GetBitmapCount(), 3);

    plan->set_property(thread, bitmap_no, variant(block_of("BM-plan-2")));
    doc.ReloadBitmaps();
    ASSERT_TRUE(doc.GetBitmapById(7, out));
    EXPECT_EQ(bytes_of(out), "BM-plan-2");
}

// The program's own model names the picture "Image": it is read the same.
class Image_bitmaps : public Kernel_fixture {};

TEST_F(Image_bitmaps, AModelThatNamesThePictureImageIsReadTheSame) {
    qType* type = qEngine_resources::instance().create_type(0x40400231, CBitmapManager::type_name);
    const int image_no = type->add_property("Image", variant::vt_memory);
    const int key_no = type->add_property("Key", variant::vt_long);
    qItem* item = qEngine_resources::instance().create_item(thread, type);
    item->set_property(thread, image_no, variant(block_of("BM-image")));
    item->set_property(thread, key_no, variant(4L));
    CZadIvoruDoc doc;
    doc.ReloadBitmaps();
    vq_memory out;
    ASSERT_TRUE(doc.GetBitmapById(4, out));
    EXPECT_EQ(bytes_of(out), "BM-image");
}

// A model without the type leaves the document without bitmaps.
TEST(BitmapManager, AModelWithoutTheTypeHasNoBitmaps) {
    CZadIvoruDoc doc;
    doc.SetBitmap(3, block_of("given"));
    doc.ReloadBitmaps();
    EXPECT_EQ(doc.GetBitmapCount(), 0);
}

} // namespace

// The repositories' icons are items: the icon manager reads an item's PNG when its id is first asked
// for, and again after CompileIcons, so a changed file shows; images given by hand stay.
class Model_icons : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        icon_type = qEngine_resources::instance().create_type(0x40400232, CIconManager::icon_type);
        file_no = icon_type->add_property("File", variant::vt_string);
        name_no = icon_type->add_property("Name", variant::vt_string);
        folder = ::testing::TempDir() + "icon_items/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        icons.RemoveAll();
        Kernel_fixture::TearDown();
    }
    std::string picture(const std::string& name, COLORREF colour, int side) {
        std::string path = folder + name;
        const win32::Bitmap bitmap{CreateBitmap(side, side, 1, 32, nullptr)};
        {
            const win32::Memory_dc dc{nullptr};
            const win32::Selection selected{dc.get(), bitmap.get()};
            const RECT all{0, 0, side, side};
            win32::fill_solid(dc.get(), all, colour);
        }
        EXPECT_TRUE(win32::detail::save_bitmap_png(bitmap.get(), path.c_str()));
        return path;
    }
    qItem* add(std::uint32_t id, const std::string& file) {
        qItem* item = qEngine_resources::instance().create_item(thread, icon_type, id);
        item->set_property(thread, file_no, variant(vq_string(std::string_view(file))));
        return item;
    }
    SIZE size_of(long id) {
        SIZE size{};
        icons.GetIconHandleById(id, 64, 64, CIconManager::fit_largest, &size, 0);
        return size;
    }
    CIconManager icons;
    qType* icon_type = nullptr;
    int file_no = -1;
    int name_no = -1;
    std::string folder;
};

TEST_F(Model_icons, AnIconItemsPictureIsTheIconOfItsNumberUntilTheIconsAreCompiledAgain) {
    qItem* tab = add(4100, picture("tab.png", RGB(0, 0, 255), 16));
    add(4101, folder + "missing.png");
    add(4102, "");
    EXPECT_EQ(size_of(4100).cx, 16) << "read on the first request";
    EXPECT_EQ(icons.GetIconNumbers(4100), 1);
    for (long unreadable : {4101L, 4102L, 4103L})
        EXPECT_EQ(icons.GetIconHandleById(unreadable, 16, 16, CIconManager::fit_largest, nullptr, 0), nullptr)
            << unreadable;
    EXPECT_FALSE(icons.compile_icon(nullptr));

    // A new picture is seen once the icons are compiled again, not before.
    tab->set_property(thread, file_no, variant(vq_string(std::string_view(picture("big.png", 0, 24)))));
    EXPECT_EQ(size_of(4100).cx, 16);
    icons.CompileIcons();
    EXPECT_EQ(size_of(4100).cx, 24);
    EXPECT_EQ(icons.GetIconNumbers(4100), 1) << "the item's picture replaces the earlier one";

    // An image given by hand for an id is the manager's own: the item does not take its place.
    ASSERT_TRUE(icons.AddIconImage(4200, wtest::solid_icon(RGB(255, 0, 0), 32)));
    add(4200, picture("item.png", 0, 16));
    icons.CompileIcons();
    EXPECT_EQ(size_of(4200).cx, 32);
}

// A multi-icon is named by a number, a text that is one, or an icon item's name, and draws the icon
// manager's image for its size; a name that no icon item has leaves it empty.
TEST_F(Model_icons, AMultiIconIsNamedByIdOrByItsItemsNameAndDrawsItsImage) {
    qItem* critical = add(4300, picture("critical.png", RGB(255, 0, 0), 16));
    critical->set_property(thread, name_no, variant(vq_string(std::string_view("Critica"))));
    add(4301, picture("steps.png", RGB(0, 255, 0), 16))
        ->set_property(thread, name_no, variant(vq_string(std::string_view("Passi"))));
    const SIZE small{16, 16};
    struct Case {
        variant name;
        long id;
    };
    const Case cases[] = {
        {variant(4300L), 4300},
        {variant(vq_string(std::string_view("4301"))), 4301},
        {variant(vq_string(std::string_view(" 4300 "))), 4300},
        {variant(vq_string(std::string_view("Critica"))), 4300},
        {variant(vq_string(std::string_view("Passi"))), 4301},
        {variant(vq_string(std::string_view("critica"))), 0},
        {variant(vq_string(std::string_view("4300a"))), 0},
        {variant(vq_string(std::string_view(""))), 0},
        {variant(0L), 0},
        {variant(-4300L), 0},
        {variant(), 0},
    };
    for (const Case& c : cases) {
        CMultiIcon icon(icons);
        EXPECT_EQ(icon.Init(c.name, nullptr, small), c.id != 0) << c.name.ToString().str();
        EXPECT_EQ(icon.GetIconId(), c.id) << c.name.ToString().str();
        EXPECT_EQ(icon.IsEmpty(), c.id == 0);
    }

    CMultiIcon none(icons);
    EXPECT_FALSE(none.Init(variant(4300L), nullptr, SIZE{0, 16})) << "no size, no icon";
    EXPECT_EQ(none.GetHandle(), nullptr);

    CMultiIcon icon(icons);
    ASSERT_TRUE(icon.Init(variant(vq_string(std::string_view("Critica"))), nullptr, small));
    SIZE got{};
    ASSERT_NE(icon.GetHandle(&got), nullptr);
    EXPECT_EQ(got.cx, 16);
    const win32::Bitmap bitmap{CreateBitmap(24, 24, 1, 32, nullptr)};
    const win32::Memory_dc dc{nullptr};
    const win32::Selection selected{dc.get(), bitmap.get()};
    const RECT all{0, 0, 24, 24};
    win32::fill_solid(dc.get(), all, RGB(255, 255, 255));
    ASSERT_TRUE(icon.Draw(dc.get(), 4, 4));
    EXPECT_EQ(GetPixel(dc.get(), 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc.get(), 2, 2), RGB(255, 255, 255)) << "drawn at its place, at its size";

    // An icon whose item has no readable picture has no image to draw.
    add(4302, folder + "missing.png")
        ->set_property(thread, name_no, variant(vq_string(std::string_view("Vuota"))));
    CMultiIcon empty(icons);
    ASSERT_TRUE(empty.Init(variant(vq_string(std::string_view("Vuota"))), nullptr, small));
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Draw(dc.get(), 0, 0));
}
