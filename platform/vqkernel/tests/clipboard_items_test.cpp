// The program's data on the clipboard: copied items come back from the window layer's clipboard,
// rendered by the owner window only when pasted; damaged records are refused.
#include "kernel_fixture.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/drag_clipboard.h"

#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_user.h"

#include <unistd.h>

#include <cstring>

namespace {

int clip_items_renders = 0;

LRESULT CALLBACK clip_items_owner_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RENDERFORMAT:
        ++clip_items_renders;
        Clipboard_renderer::render_clipboard_data(static_cast<UINT>(wParam));
        return 0;
    case WM_RENDERALLFORMATS:
        Clipboard_renderer::render_all_clipboard_data();
        return 0;
    case WM_DESTROYCLIPBOARD:
        Clipboard_renderer::destroy_clipboard();
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

std::string clip_items_record(std::uint32_t pid, std::uint32_t count, std::size_t words) {
    std::string r("NQD1");
    r.append(reinterpret_cast<const char*>(&pid), 4);
    r.append(reinterpret_cast<const char*>(&count), 4);
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t h = 0x100 + static_cast<std::uint32_t>(i);
        r.append(reinterpret_cast<const char*>(&h), 4);
    }
    return r;
}

TEST(Clipboard_item_records, OnlyAWholeRecordOfThisProcessIsRead) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    std::vector<kernel::handle_t> items{7};
    ASSERT_TRUE(kernel::clipboard::decode_items(kernel::clipboard::encode_items({3, 9, 4}), items));
    EXPECT_EQ(items, (std::vector<kernel::handle_t>{3, 9, 4}));

    std::string other_kind = clip_items_record(pid, 1, 1);
    other_kind[3] = '2';
    struct Case {
        const char* name;
        std::string record;
    } const cases[] = {
        {"empty", ""},
        {"a header cut short", clip_items_record(pid, 0, 0).substr(0, 11)},
        {"another kind", other_kind},
        {"another process", clip_items_record(pid + 1, 1, 1)},
        {"more items counted than follow", clip_items_record(pid, 3, 2)},
        {"fewer items counted than follow", clip_items_record(pid, 1, 2)},
        {"a word cut short", clip_items_record(pid, 1, 1) + "x"},
        {"a count that wraps", clip_items_record(pid, 0x40000000u, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items = {7};
        EXPECT_FALSE(kernel::clipboard::decode_items(c.record, items));
        EXPECT_TRUE(items.empty());
    }
}

class Clipboard_items : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = clip_items_owner_proc;
        wc.lpszClassName = "ClipboardItemsOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "ClipboardItemsOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        Clipboard_renderer::instance().set_owner_window(owner);
        clip_items_renders = 0;
        a = new_activity("Scavo", 3);
        b = new_activity("Getto", 2);
        c = new_activity("Disarmo", 1);
    }
    void TearDown() override {
        Clipboard_renderer::instance().set_owner_window(nullptr);
        if (IsWindow(owner))
            DestroyWindow(owner);
        win32::detail::clipboard_set_text(""); // the next test starts from no program data
        Clipboard_renderer::destroy_clipboard();
        Kernel_fixture::TearDown();
    }
    HWND owner = nullptr;
    qItem *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Clipboard_items, CopiedItemsAreRenderedByTheOwnerWhenPastedAndDeletedOnesAreLeftOut) {
    ASSERT_TRUE(Clipboard_selection_tool::copy({c->get_handle(), a->get_handle(), b->get_handle()}));
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(Clipboard_renderer::data_format()));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(clip_items_renders, 0) << "a copy only promises";

    qEngine_resources::instance().delete_item(thread, a);
    EXPECT_EQ(Clipboard_selection_tool::items(), (std::vector<qItem*>{c, b}));
    EXPECT_EQ(clip_items_renders, 1);
    EXPECT_EQ(Clipboard_selection_tool::items(), (std::vector<qItem*>{c, b})) << "rendered once";
    EXPECT_EQ(clip_items_renders, 1);
    EXPECT_EQ(win32::detail::clipboard_text(),
              c->GetDisplayText().str() + "\r\n" + b->GetDisplayText().str() + "\r\n");

    // Another copy of text takes the clipboard: the program's data is gone with its promises.
    win32::detail::clipboard_set_text("altro");
    EXPECT_TRUE(Clipboard_selection_tool::items().empty());
    EXPECT_FALSE(Clipboard_renderer::instance().is_promised(Clipboard_renderer::data_format()));
}

TEST_F(Clipboard_items, ARowTextGoesOnAtOnceAndTheDataStaysAfterTheOwnerRendersAll) {
    ASSERT_TRUE(Clipboard_selection_tool::copy({a->get_handle(), b->get_handle()}, "Scavo\t3\nGetto\t2\n"));
    EXPECT_EQ(win32::detail::clipboard_text(), "Scavo\t3\r\nGetto\t2\r\n");
    EXPECT_EQ(clip_items_renders, 0);
    // The program goes: what it promised is made first and outlives its window.
    SendMessageA(owner, WM_RENDERALLFORMATS, 0, 0);
    Clipboard_renderer::instance().set_owner_window(nullptr);
    DestroyWindow(owner);
    EXPECT_EQ(Clipboard_selection_tool::items(), (std::vector<qItem*>{a, b}));
    EXPECT_EQ(win32::detail::clipboard_text(), "Scavo\t3\r\nGetto\t2\r\n");
}

TEST_F(Clipboard_items, WithoutAnOwnerWindowTheItemsStillComeBack) {
    Clipboard_renderer::instance().set_owner_window(nullptr);
    ASSERT_TRUE(Clipboard_selection_tool::copy({b->get_handle()}, "Getto\n"));
    EXPECT_EQ(win32::detail::clipboard_text(), "Getto\r\n");
    EXPECT_EQ(Clipboard_selection_tool::items(), (std::vector<qItem*>{b}));
    // Nothing that lives: nothing copied, the clipboard as it was.
    const kernel::handle_t gone = c->get_handle();
    qEngine_resources::instance().delete_item(thread, c);
    EXPECT_FALSE(Clipboard_selection_tool::copy({gone}, "Disarmo\n"));
    EXPECT_EQ(win32::detail::clipboard_text(), "Getto\r\n");
    // Another copy of text replaces the content: the items no longer come back from the promise.
    win32::detail::clipboard_set_text("altro");
    EXPECT_TRUE(Clipboard_selection_tool::items().empty());
}

} // namespace

// ---- the drag clipboard ----------------------------------------------------------------------------

class Drag_clipboard_items : public Kernel_fixture {};

// Items that travel to another instance carry their values by name; references to items read back
// empty there, and the handles stay the sender's numbers.
TEST_F(Drag_clipboard_items, TheValuesTravelByNameAndReadBackAsTheyWere) {
    qItem* dig = new_activity("Scavo", 5);
    qItem* other = new_activity("Getto", 2);
    dig->set_property(thread, cost, variant(vq_number(12.5)));
    dig->set_property(thread, any, variant(other));
    Clipboard_items_info info = Clipboard_items_info::of({{0, activity_code, dig->get_handle()},
                                                          {0, activity_code, dig->get_handle()},
                                                          {0, activity_code, 0xFFFF0}});
    ASSERT_EQ(info.items.size(), 2u) << "an item put twice goes once";
    EXPECT_EQ(info.items[0].state, 1u);
    EXPECT_EQ(info.items[1].state, 0u) << "a handle that names no item";
    info.take_values();
    const std::vector<std::uint8_t> bytes = info.serialize();

    Clipboard_items_info read;
    ASSERT_TRUE(Clipboard_items_info::read(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.items, info.items);
    ASSERT_EQ(read.values.size(), 2u);
    EXPECT_EQ(read.values[0].type_name, "Activity");
    EXPECT_TRUE(read.values[1].type_name.empty()) << "no values for an item that is not there";
    auto value = [&](const char* member) {
        for (const auto& [n, v] : read.values[0].properties)
            if (n == member)
                return v;
        return variant();
    };
    EXPECT_EQ(value("Name").ToString().str(), "Scavo");
    EXPECT_EQ(value("Duration").ToLong(), 5);
    EXPECT_DOUBLE_EQ(value("Cost").ToDouble(), 12.5) << "numbers whatever the locale";
    EXPECT_TRUE(value("Anything").IsEmpty()) << "an item reference names nothing in another process";
}

TEST_F(Drag_clipboard_items, DamagedRecordsAreRefusedWhole) {
    Clipboard_items_info info =
        Clipboard_items_info::of({{0, activity_code, new_activity("Scavo", 5)->get_handle()}});
    info.take_values();
    const std::vector<std::uint8_t> good = info.serialize();
    auto with = [&](std::size_t at, std::uint8_t byte) {
        std::vector<std::uint8_t> b = good;
        b[at] = byte;
        return b;
    };
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"another kind", with(0, 'X')},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"stray bytes", longer},
        {"a count beyond the data", with(7, 0x7F)},
        {"a name longer than the data", with(23, 0x7F)},
    };
    for (const auto& c : cases) {
        Clipboard_items_info out = info;
        std::string why;
        EXPECT_FALSE(Clipboard_items_info::read(c.bytes.data(), c.bytes.size(), out, &why)) << c.name;
        EXPECT_TRUE(out.empty() && out.values.empty()) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

// The accessor keeps nothing of its own: what one puts, another reads, until the drag clears it.
TEST_F(Drag_clipboard_items, OnePutIsWhatEveryAccessorSees) {
    qItem* dig = new_activity("Scavo", 5);
    Clipboard_access_on_drag().put(thread, Clipboard_dnd_contract{false, true},
                                   {{0, activity_code, dig->get_handle()}});
    Clipboard_access_on_drag reader;
    ASSERT_NE(reader.get(), nullptr);
    EXPECT_EQ(reader.get()->items.size(), 1u);
    EXPECT_TRUE(reader.contract().alternative_paste);
    EXPECT_EQ(reader.clipboard_options(), 1);
    Clipboard_access_on_drag().update_clipboard_options(0);
    EXPECT_EQ(reader.clipboard_options(), 0);
    EXPECT_TRUE(reader.get()->values.empty()) << "values are taken only for another instance";
    Clipboard_access_on_drag().on_before_drop_to_other_app();
    ASSERT_EQ(reader.get()->values.size(), 1u);
    EXPECT_EQ(reader.get()->values[0].type_name, "Activity");
    reader.clear();
    EXPECT_EQ(Clipboard_access_on_drag().get(), nullptr);
    Clipboard_access_on_drag().put(thread, {}, {});
    EXPECT_EQ(reader.get(), nullptr) << "no items, nothing on the drag clipboard";
}
