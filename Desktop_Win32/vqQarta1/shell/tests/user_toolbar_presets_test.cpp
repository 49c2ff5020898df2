// The toolbars preset of "#UserSettings": where the current one comes from, export as default, the two
// apply orders, scaling to the screen, and the preset's saved form.
#include "shell/User_toolbar_presets.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_storage.h"

#include <gtest/gtest.h>

using Toolbars_preset = User_toolbar_presets::Toolbars_preset;

namespace {

using kernel::storage::Byte_reader;
using kernel::storage::Byte_writer;

constexpr int base_origin = 1;
constexpr std::uint16_t flag_current = Presentation_component::flag_active;
constexpr std::uint16_t flag_default = Presentation_component::flag_default;

class User_toolbar_presets_test : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_library.unload_all();
        User_toolbar_presets::register_component_type();
    }
    void TearDown() override { presentation_library.unload_all(); }

    static Presentation_header* base() {
        return presentation_library.create_presentation(
            Presentation_signature_string(vq_string("#UserSettings")), base_origin);
    }
    static Presentation_header* own() { return User_toolbar_presets::get_presentation(); }

    // A saved preset with one record whose first docked size tells where it came from.
    static Toolbars_preset* save(Presentation_header* h, std::uint16_t flags, std::int32_t mark) {
        auto preset = std::make_unique<Toolbars_preset>();
        Bar_layout_record r = Bar_layout_record::made_here();
        r.docked_sizes[0] = mark;
        preset->records().push_back(r);
        preset->flags = flags | Presentation_component::flag_owned;
        Toolbars_preset* p = preset.get();
        h->adopt_base_component(std::move(preset));
        return p;
    }
    static std::int32_t current_mark() {
        Toolbars_preset* p = User_toolbar_presets::find_current_preset(own());
        return p != nullptr && !p->records().empty() ? p->records()[0].docked_sizes[0] : -1;
    }
    static int count_defaults(Presentation_header* h) {
        int n = 0;
        Component_content_array& saved = h->get_base_content_array();
        for (int i = 0; i < saved.get_count(); ++i)
            if (auto* p = dynamic_cast<Toolbars_preset*>(saved.get_at(i)); p != nullptr && p->is_default())
                ++n;
        return n;
    }
};

TEST_F(User_toolbar_presets_test, NothingAnywhereMakesAnEmptyPresetInBothLists) {
    EXPECT_EQ(User_toolbar_presets::find_current_preset(own()), nullptr) << "finding makes nothing";
    Toolbars_preset* made = User_toolbar_presets::get_current_preset(own());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->records().empty());
    EXPECT_EQ(made->get_key(), Toolbars_preset::preset_number);
    EXPECT_TRUE(made->is_active());
    EXPECT_FALSE(made->is_default());
    EXPECT_TRUE(own()->get_current_content_array()->contains(made));
    EXPECT_TRUE(own()->get_base_content_array().contains(made));
    EXPECT_EQ(User_toolbar_presets::get_current_preset(own()), made) << "the second call finds it";
}

TEST_F(User_toolbar_presets_test, TheCurrentPresetComesFromTheFirstSourceThatHasOne) {
    struct Case {
        const char* what;
        bool own_default, base_default, base_current;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"own default first", true, true, true, 1},
        {"then a base repository's default", false, true, true, 2},
        {"then a base repository's current one", false, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presentation_library.unload_all();
        Presentation_header* b = base();
        if (c.base_default)
            save(b, flag_default, 2);
        if (c.base_current)
            save(b, flag_current, 3);
        if (c.own_default)
            save(own(), flag_default, 1);
        EXPECT_EQ(current_mark(), c.expected);
        Toolbars_preset* current = User_toolbar_presets::find_current_preset(own());
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->is_active());
        EXPECT_FALSE(current->is_default()) << "a copy made current is not a default";
        EXPECT_EQ(current_mark(), c.expected) << "found again, not copied again";
    }
}

TEST_F(User_toolbar_presets_test, ExportingTwiceKeepsOneDefault) {
    Toolbars_preset* current = User_toolbar_presets::get_current_preset(own());
    current->records().push_back(Bar_layout_record::made_here());
    User_toolbar_presets::export_current_preset();
    current->records()[0].docked_sizes[0] = 77;
    User_toolbar_presets::export_current_preset();

    EXPECT_EQ(count_defaults(own()), 1);
    Toolbars_preset* saved = nullptr;
    ASSERT_GE(User_toolbar_presets::find_default_index(own()->get_base_content_array(), &saved), 0);
    EXPECT_NE(saved, current) << "the default is a copy";
    EXPECT_FALSE(saved->is_active());
    EXPECT_EQ(saved->records()[0].docked_sizes[0], 77) << "the second export's state";
    // The current preset stays the one in use beside its default.
    EXPECT_EQ(User_toolbar_presets::find_current_preset(own()), current);
}

TEST_F(User_toolbar_presets_test, ApplyingPrefersTheOwnDefaultAndReapplyingTheBaseOne) {
    struct Case {
        const char* what;
        bool own_default, base_default;
        bool from_base;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"apply: own default over base default", true, true, false, 1},
        {"apply: base default when no own one", false, true, false, 2},
        {"reapply: base default over own default", true, true, true, 2},
        {"reapply: own default when the base has none", true, false, true, 1},
        {"apply: nothing saved keeps the current one", false, false, false, 9},
        {"reapply: nothing saved keeps the current one", false, false, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presentation_library.unload_all();
        Presentation_header* b = base();
        User_toolbar_presets::get_current_preset(own())->records().push_back(Bar_layout_record::made_here());
        User_toolbar_presets::find_current_preset(own())->records()[0].docked_sizes[0] = 9;
        if (c.base_default)
            save(b, flag_default, 2);
        if (c.own_default)
            save(own(), flag_default, 1);
        if (c.from_base)
            User_toolbar_presets::apply_base_preset(false);
        else
            User_toolbar_presets::apply_saved_preset(false);
        User_toolbar_presets::scale_to_dpi(96);
        EXPECT_EQ(current_mark(), c.expected);
        if (c.from_base) {
            EXPECT_EQ(count_defaults(own()), 1) << "reapplying saves what it chose as the own default";
            Toolbars_preset* saved = nullptr;
            User_toolbar_presets::find_default_index(own()->get_base_content_array(), &saved);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->records()[0].docked_sizes[0], c.expected);
        }
    }
}

TEST_F(User_toolbar_presets_test, DockedSizesAreScaledOnceToTheScreen) {
    struct Case {
        int dpi;
        std::int32_t size, scaled;
    };
    const Case cases[] = {{96, 100, 100}, {120, 100, 125}, {144, -7, -10}, {72, 101, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        presentation_library.unload_all();
        save(own(), flag_default, c.size);
        User_toolbar_presets::apply_saved_preset(false);
        User_toolbar_presets::scale_to_dpi(c.dpi);
        EXPECT_EQ(current_mark(), c.scaled);
        // Applying again, as each interface rebuild does, must not grow the sizes again.
        User_toolbar_presets::apply_saved_preset(false);
        User_toolbar_presets::scale_to_dpi(c.dpi);
        User_toolbar_presets::scale_to_dpi(c.dpi);
        EXPECT_EQ(current_mark(), c.scaled);
    }
}

TEST_F(User_toolbar_presets_test, ASizeScaledForTheScreenIsSavedIn96DpiUnits) {
    save(own(), flag_default, 101);
    User_toolbar_presets::apply_saved_preset(false);
    User_toolbar_presets::scale_to_dpi(120);
    ASSERT_EQ(current_mark(), 126);
    User_toolbar_presets::export_current_preset();

    kernel::storage::Archive_image image;
    kernel::presentation_storage::export_presentations(0, image);
    presentation_library.unload_all();
    ASSERT_EQ(kernel::presentation_storage::import_presentations(image, 0, "test"), 0);
    User_toolbar_presets::apply_saved_preset(false);
    User_toolbar_presets::scale_to_dpi(96);
    EXPECT_EQ(current_mark(), 101) << "read back in 96-dpi units, as it was before scaling";
    User_toolbar_presets::scale_to_dpi(120);
    EXPECT_EQ(current_mark(), 126);
}

TEST_F(User_toolbar_presets_test, ThePresetReadsBackWholeAndRefusesDamage) {
    Toolbars_preset preset;
    Bar_layout_record r = Bar_layout_record::made_here();
    r.id = 0x1234567890ull;
    r.title = vq_string("Edit");
    r.key = 7;
    r.insert_page(11, 3);
    r.insert_page(12, 1);
    r.docking_state = 0xF000;
    r.activation_key = 'E';
    r.docked_sizes[3] = -40;
    r.dock_placement[7] = 5;
    preset.records() = {r, Bar_layout_record::made_here()};
    Byte_writer w;
    preset.write_payload(w);
    const std::vector<std::uint8_t> bytes = w.data();

    Toolbars_preset back;
    Byte_reader whole(bytes.data(), bytes.size(), "preset");
    back.read_payload(whole);
    EXPECT_EQ(back.records(), preset.records());

    Toolbars_preset kept;
    kept.records() = {r};
    for (std::size_t cut : {std::size_t{3}, std::size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        Byte_reader part(bytes.data(), cut, "preset");
        EXPECT_THROW(kept.read_payload(part), kernel::storage::format_error);
        EXPECT_EQ(kept.records().size(), 1u) << "a damaged preset changes nothing";
    }
    std::vector<std::uint8_t> huge = bytes;
    huge[16] = 0xFF; // the record count
    huge[17] = 0xFF;
    Byte_reader counted(huge.data(), huge.size(), "preset");
    EXPECT_THROW(kept.read_payload(counted), kernel::storage::format_error);
    EXPECT_EQ(kept.records().size(), 1u);
}

} // namespace
