// Presentations saved with the project or a repository and read back: every component kind round
// trips, current-only components are never written, and a damaged record is refused alone.
#include "kernel_fixture.h"
#include "test_files.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/Type_name_index.h"
#include "vqkernel/presentation/component_codec.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/presentation/presentation_storage.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

#include <functional>
#include <iterator>

namespace {

using kernel::storage::Archive_image;

class Presentation_storage_fixture : public Kernel_fixture {
protected:
    void SetUp() override {
        archive.close_document(nullptr);
        archive.close_repositories();
        presentation_library.unload_all();
        presentation_library.clear_load_errors();
        Kernel_fixture::SetUp();
    }
    void TearDown() override {
        archive.close_document(nullptr);
        archive.close_repositories();
        presentation_library.unload_all();
        presentation_library.clear_load_errors();
        Kernel_fixture::TearDown();
    }

    static std::vector<std::uint8_t> payload_of(const Presentation_component& c) {
        kernel::storage::Byte_writer w;
        c.write_payload(w);
        return w.take();
    }

    // One presentation with a component of every kind, plus a current-only one.
    static void fill(Presentation_header* h) {
        auto adopt = [&](Presentation_component* c, std::uint16_t flags, const char* name = "") {
            c->flags = flags;
            c->preset_name = name;
            h->adopt_base_component(std::unique_ptr<Presentation_component>(c));
        };
        Source_descriptor d;
        d.type_id = Kernel_fixture::activity_code;
        d.owner_flag = 1;

        auto* preset = new Column_preset_definition(Column_preset_key{0, "Activities"});
        Column_definition code(1, "Code", 900, 1);
        code.add_expression_set("self.Code", 0, 1, 0, 0);
        code.add_expression_set("self.Name", 1, 1, 4, 1);
        code.add_expression_set_long(-7, 0, 14);
        code.set_order_direction(-1);
        preset->add_column(code);
        preset->add_column(Column_definition(2, "Città", 1500, 2));
        preset->set_frozen_columns(1);
        preset->set_right_margin_range(1, 1);
        adopt(preset, Presentation_component::flag_active);
        adopt(preset->clone_component().release(), Presentation_component::flag_default, "Standard");

        auto* templates = new Column_templates_definition(3);
        templates->columns().insert_at(Column_definition(9, "T", 10, 3), -1);
        adopt(templates, Presentation_component::flag_active);

        auto* settings = new General_spreadsheet_presentation_settings(0);
        settings->add_expression_def_long(
            3, 0, General_spreadsheet_presentation_settings::setting_auto_expand_level);
        settings->add_expression_def("\"Activities\"", 0, 40);
        adopt(settings, Presentation_component::flag_active);

        auto* instructions = new Auto_collector_instructions(4);
        instructions->set_source_descriptor(d);
        instructions->set_tree(true);
        instructions->set_none_group(true);
        instructions->set_expand_level(2);
        instructions->set_code_number(10020);
        instructions->set_row_type_id(Kernel_fixture::activity_code);
        instructions->group_levels().push_back(
            {"self.Location", Collector_sort_direction::descending, "self.Name"});
        instructions->sort_keys().push_back({"self.Start", Collector_sort_direction::ascending});
        instructions->set_filter_expression("self.Progress < 100");
        adopt(instructions, Presentation_component::flag_active | Presentation_component::flag_default,
              "AUTO ");

        auto* rows = new Grid_rows_attributes(d);
        Grid_row_attribute_record bold_group;
        bold_group.key = Grid_row_attributes::make_key(1, 1);
        bold_group.flags =
            Grid_row_attribute_record::background_given | Grid_row_attribute_record::font_given;
        bold_group.attribute = 4;
        bold_group.background = 0xFFEEDD;
        bold_group.background_param2 = -2;
        bold_group.background_param1 = 3;
        bold_group.face = "Liberation Serif";
        bold_group.text_colour = 0x112233;
        bold_group.size = 12;
        bold_group.style = Grid_row_attribute_record::style_bold;
        rows->attributes().add(bold_group);
        adopt(rows, Presentation_component::flag_active);

        auto* filter = new Id_presentation_filter(0);
        filter->add({Kernel_fixture::activity_code, 5});
        filter->add({Kernel_fixture::activity_code, 2});
        adopt(filter, Presentation_component::flag_active);

        auto* lookup = new CE_Lookup(Component_signature{d, Kernel_fixture::activity_code});
        lookup->expand(CE_Lookup_key::for_item(1, Kernel_fixture::activity_code, 5));
        lookup->collapse(CE_Lookup_key::for_group(1, "Zone A"));
        lookup->set_summary_hidden(Kernel_fixture::activity_code, 5, true); // the row's flag byte 0x81
        adopt(lookup, Presentation_component::flag_active);

        auto* path = new Tree_path_component(Component_signature{d, Kernel_fixture::activity_code});
        path->path().push_back(CE_Lookup_key::for_group(1, "Zone A"));
        path->path().push_back(CE_Lookup_key::for_item(2, Kernel_fixture::activity_code, 5));
        path->remembered[0] = 120;
        adopt(path, Presentation_component::flag_active);

        auto* transient = new Column_templates_definition(8);
        transient->type_id |= Presentation_component::type_current_only;
        h->put_component(transient);
    }

    // Saves the project and reads it back; the presentations come from the file only.
    void save_and_reopen(const std::string& path) {
        ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
        archive.close_document(nullptr);
        ASSERT_EQ(presentation_library.get_presentations(0).size(), 0u);
        ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
    }

    qarta_archive& archive = qarta_archive::instance();
    Temp_dir dir;
};

TEST_F(Presentation_storage_fixture, EveryComponentKindRoundTripsThroughSaveAndReopen) {
    new_activity("A", 1);
    const Presentation_signature_string sig("Activities");
    Presentation_header* before = presentation_library.create_presentation(sig, 0);
    fill(before);
    presentation_library.create_presentation(Presentation_signature_id(77), 0);
    struct Saved {
        std::uint16_t type, flags;
        std::string name;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Saved> expected;
    const Component_content_array& base = before->get_base_content_array();
    for (int i = 0; i < base.get_count(); ++i) {
        const Presentation_component* c = base.get_at(i);
        ASSERT_FALSE(c->is_current_only());
        expected.push_back({c->type_id, c->flags, c->preset_name.str(), payload_of(*c)});
    }
    ASSERT_EQ(expected.size(), 9u);

    save_and_reopen(dir.file("p.qvp"));
    EXPECT_TRUE(presentation_library.get_load_errors().empty());
    Presentation_header* after = presentation_library.get_presentation(sig);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(presentation_library.get_presentation(Presentation_signature_id(77)), nullptr);
    const Component_content_array& back = after->get_base_content_array();
    ASSERT_EQ(back.get_count(), static_cast<int>(expected.size()));
    for (int i = 0; i < back.get_count(); ++i) {
        const Presentation_component* c = back.get_at(i);
        EXPECT_EQ(c->type_id, expected[i].type) << i;
        EXPECT_EQ(c->flags, expected[i].flags) << i;
        EXPECT_EQ(c->preset_name.str(), expected[i].name) << i;
        EXPECT_EQ(payload_of(*c), expected[i].payload) << i;
    }
    // The current array is made from the stored actives; the current-only component is gone.
    after->fill_current_content_array_if_needed();
    Component_content_array& current = *after->get_current_content_array();
    for (int i = 0; i < current.get_count(); ++i)
        EXPECT_FALSE(current.get_at(i)->is_current_only());
    EXPECT_EQ(Component_array<Column_templates_definition>(current).find_active(
                  Column_templates_definition::type | Presentation_component::type_current_only, 8),
              -1);
    auto* instructions =
        after->get_component<Auto_collector_instructions>(4, Source_descriptor{[] {
                                                              Source_descriptor d;
                                                              d.type_id = Kernel_fixture::activity_code;
                                                              return d;
                                                          }()});
    ASSERT_NE(instructions, nullptr);
    EXPECT_EQ(instructions->get_group_levels().size(), 1u);
    EXPECT_EQ(instructions->get_filter_expression(), "self.Progress < 100");
}

TEST_F(Presentation_storage_fixture, EveryCutOfAPayloadIsRefusedAndChangesNothing) {
    Presentation_header* h = presentation_library.create_presentation(Presentation_signature_id(1), 0);
    fill(h);
    const Component_content_array& base = h->get_base_content_array();
    for (int i = 0; i < base.get_count(); ++i) {
        const Presentation_component* c = base.get_at(i);
        const std::vector<std::uint8_t> payload = payload_of(*c);
        for (std::size_t n = 0; n < payload.size(); ++n) {
            std::unique_ptr<Presentation_component> target = c->clone_component();
            kernel::storage::Byte_reader r(payload.data(), n, "payload");
            EXPECT_THROW(target->read_payload(r), kernel::storage::format_error)
                << "type " << c->type_id << " cut at " << n;
            EXPECT_EQ(payload_of(*target), payload) << "type " << c->type_id << " cut at " << n;
        }
    }
}

// Projects written before the rows kept fonts stored a level, a height in tenths of a point, two
// colours and a word per row (payload 1): they still open, as attributes of the item rows of that
// level, and are written back in the present form.
TEST_F(Presentation_storage_fixture, GridRowsOfTheFirstPayloadAreReadAsAttributes) {
    Source_descriptor d;
    d.type_id = Kernel_fixture::activity_code;
    kernel::storage::Byte_writer w;
    w.u32(1);
    kernel::presentation_codec::write_descriptor(w, d);
    struct Old {
        std::uint16_t level;
        std::int32_t height;
        std::uint32_t text, back, word;
    };
    const Old old[] = {
        {3, 0, 0, 0xC0FFEE, 7}, {1, 120, 0x0000FF, 0xFFFFFF, 0}, {3, 95, 0x00FF00, 0xEEEEEE, 9}};
    w.u32(static_cast<std::uint32_t>(std::size(old)));
    for (const Old& o : old) {
        kernel::presentation_codec::write_u16(w, o.level);
        w.i32(o.height);
        w.u32(o.text);
        w.u32(o.back);
        w.u32(o.word);
    }
    const std::vector<std::uint8_t> bytes = w.take();
    Grid_rows_attributes rows;
    kernel::storage::Byte_reader r(bytes.data(), bytes.size(), "payload");
    rows.read_payload(r);
    EXPECT_TRUE(rows.get_key() == d);
    const auto& records = rows.attributes().records();
    ASSERT_EQ(records.size(), 2u) << "the later row of a level stands";
    EXPECT_EQ(records[0].key, Grid_row_attributes::make_key(1, 0));
    EXPECT_EQ(records[0].flags,
              Grid_row_attribute_record::background_given | Grid_row_attribute_record::font_given);
    EXPECT_EQ(records[0].size, 12);
    EXPECT_EQ(records[0].text_colour, 0x0000FFu);
    EXPECT_EQ(records[1].key, Grid_row_attributes::make_key(3, 0));
    EXPECT_EQ(records[1].background, 0xEEEEEEu);
    EXPECT_EQ(records[1].size, 9);
    EXPECT_EQ(records[1].attribute, 9u);
    EXPECT_EQ(records[1].cache_index, -1);
    EXPECT_EQ(records[1].ticket, Grid_row_attribute_record::no_ticket);
    // A background alone gives no font.
    Grid_rows_attributes background_only;
    {
        kernel::storage::Byte_writer one;
        one.u32(1);
        kernel::presentation_codec::write_descriptor(one, d);
        one.u32(1);
        kernel::presentation_codec::write_u16(one, 2);
        one.i32(0);
        one.u32(0);
        one.u32(0xABCDEF);
        one.u32(0);
        const std::vector<std::uint8_t> b = one.take();
        kernel::storage::Byte_reader rb(b.data(), b.size(), "payload");
        background_only.read_payload(rb);
    }
    ASSERT_EQ(background_only.attributes().size(), 1u);
    EXPECT_EQ(background_only.attributes().records()[0].flags, Grid_row_attribute_record::background_given);

    // Written again, the records come back alike in the present payload.
    const std::vector<std::uint8_t> now = payload_of(rows);
    EXPECT_EQ(now[0], Grid_rows_attributes::payload_format);
    Grid_rows_attributes again;
    kernel::storage::Byte_reader r2(now.data(), now.size(), "payload");
    again.read_payload(r2);
    EXPECT_TRUE(again.attributes().same_attributes(rows.attributes()));
    // A payload newer than the reader is refused and leaves the rows as they were.
    std::vector<std::uint8_t> newer = now;
    newer[0] = static_cast<std::uint8_t>(Grid_rows_attributes::payload_format + 1);
    kernel::storage::Byte_reader r3(newer.data(), newer.size(), "payload");
    EXPECT_THROW(again.read_payload(r3), kernel::storage::format_error);
    EXPECT_TRUE(again.attributes().same_attributes(rows.attributes()));
}

TEST_F(Presentation_storage_fixture, StoredItemIdsResolveThroughTheItemTableOnly) {
    qItem* a = new_activity("A", 1);
    Id_presentation_filter filter;
    filter.add({a->get_id_hi(), a->get_id_lo()});
    filter.add({a->get_id_hi(), a->get_id_lo() + 1000});
    EXPECT_EQ(resolve_presented_item(filter.ids()[0]), a);
    EXPECT_EQ(resolve_presented_item(filter.ids()[1]), nullptr) << "an id of no item";
    EXPECT_EQ(resolve_presented_item({0xDEADBEEF, 0xDEADBEEF}), nullptr);
}

TEST_F(Presentation_storage_fixture, TypeNamesFindTheirCodesAndFollowTheKernelsTypes) {
    std::uint32_t code = 77;
    EXPECT_FALSE(Type_name_index().contains("Activity", code));
    EXPECT_EQ(code, 77u) << "untouched when not found";
    const Type_name_index& index = Type_name_index::of_kernel();
    EXPECT_TRUE(index.contains("Activity", code));
    EXPECT_EQ(code, Kernel_fixture::activity_code);
    EXPECT_TRUE(index.contains("Step", code));
    EXPECT_EQ(code, Kernel_fixture::step_code);
    EXPECT_FALSE(index.contains("Activit", code));
    EXPECT_FALSE(index.contains("activity", code)) << "names differing in case are different types";

    // The engine keeps the index current: a new type, a renamed one and an unloaded origin.
    auto& engine = qEngine_resources::instance();
    qType* added = engine.create_type(0x7A0001, "Sopralluogo", 5);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(index.contains("Sopralluogo", code));
    EXPECT_EQ(code, 0x7A0001u);
    ASSERT_TRUE(engine.rename_type(added, "Ispezione"));
    EXPECT_FALSE(index.contains("Sopralluogo", code));
    EXPECT_TRUE(index.contains("Ispezione", code));
    EXPECT_EQ(code, 0x7A0001u);
    engine.unload(5);
    code = 0;
    EXPECT_FALSE(index.contains("Ispezione", code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(index.contains("Activity", code)) << "other origins stay";
}

TEST_F(Presentation_storage_fixture, RepositoryPresentationsRankBelowTheProject) {
    const Presentation_signature_string sig("Activities");
    Presentation_header* repo = presentation_library.create_presentation(sig, 0);
    auto* c = new Column_templates_definition(1);
    c->flags = Presentation_component::flag_active;
    repo->adopt_base_component(std::unique_ptr<Presentation_component>(c));
    const auto file = dir.file("base.qvr");
    ASSERT_EQ(archive.save_repository(0, file), qarta_archive::result_loaded) << archive.last_error();
    presentation_library.unload(0);

    ASSERT_EQ(archive.open_repository(thread, file, ""), qarta_archive::result_loaded)
        << archive.last_error();
    Presentation_header* loaded = presentation_library.get_presentation(sig);
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->get_origin(), 0);
    EXPECT_EQ(loaded->get_base_content_array().get_count(), 1);

    // The project's own presentation of that signature wins, and finds the repository's through the walk.
    Presentation_header* own = presentation_library.create_presentation(sig, 0);
    EXPECT_EQ(presentation_library.get_presentation(sig), own);
    EXPECT_NE(own->get_component<Column_templates_definition>(Column_templates_definition::type, 1), nullptr);

    archive.close_repositories();
    EXPECT_EQ(presentation_library.get_presentation(sig), own) << "the repository's headers went with it";
}

TEST_F(Presentation_storage_fixture, DamagedRecordsAreRefusedAloneWithTheFileNamed) {
    const Presentation_signature_id sig(5);
    Presentation_header* h = presentation_library.create_presentation(sig, 0);
    for (std::int32_t key = 1; key <= 3; ++key) {
        auto* c = new Column_templates_definition(key);
        c->flags = Presentation_component::flag_active;
        c->columns().insert_at(Column_definition(key, "C", 10, 1), -1);
        h->adopt_base_component(std::unique_ptr<Presentation_component>(c));
    }
    presentation_library.create_presentation(Presentation_signature_id(6), 0);
    const auto good = dir.file("good.qvp");
    ASSERT_EQ(archive.save(nullptr, good), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    Archive_image image;
    ASSERT_EQ(kernel::storage::read_archive(good, image).status, kernel::storage::Read_status::ok);
    ASSERT_EQ(image.presentations.size(), 2u);
    ASSERT_EQ(image.presentation_components.size(), 3u);

    struct Case {
        const char* name;
        std::function<void(Archive_image&)> damage;
        int components_left; // of presentation 5
        bool presentation_left;
        const char* error_part; // in the first error
        std::size_t errors = 1;
    };
    const Case cases[] = {
        {"truncated payload", [](Archive_image& i) { i.presentation_components[1].payload.resize(9); }, 2,
         true, "truncated"},
        {"column count beyond the data",
         [](Archive_image& i) {
             // key (4) and format (4) precede the count
             auto& p = i.presentation_components[1].payload;
             p[8] = 0xFF, p[9] = 0xFF, p[10] = 0xFF, p[11] = 0x7F;
         },
         2, true, "exceeds"},
        {"stray bytes after the payload",
         [](Archive_image& i) { i.presentation_components[0].payload.push_back(0); }, 2, true, "stray"},
        {"unknown component type", [](Archive_image& i) { i.presentation_components[2].type = 77; }, 2, true,
         "unknown"},
        {"current-only type stored", [](Archive_image& i) { i.presentation_components[2].type |= 0x8000; }, 2,
         true, "current-only"},
        {"type beyond 16 bits", [](Archive_image& i) { i.presentation_components[2].type = 0x10002; }, 2,
         true, "out of range"},
        {"newer record version", [](Archive_image& i) { i.presentation_components[0].version = 9; }, 2, true,
         "version"},
        {"newer payload format", [](Archive_image& i) { i.presentation_components[0].payload[0] = 9; }, 2,
         true, "payload format"},
        {"component of no presentation",
         [](Archive_image& i) { i.presentation_components[0].presentation = 99; }, 2, true,
         "names no loaded presentation"},
        {"unknown signature kind",
         [](Archive_image& i) {
             for (auto& p : i.presentations)
                 if (p.number == 5)
                     p.kind = 3;
         },
         0, false, "signature kind", 4 /* and its three components */},
        {"signature stored twice",
         [](Archive_image& i) { i.presentations[1].number = i.presentations[0].number; }, 3, true,
         "stored twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Archive_image damaged = image;
        c.damage(damaged);
        const auto path = dir.file("damaged.qvp");
        std::string error;
        ASSERT_TRUE(kernel::storage::write_archive(path, damaged, error)) << error;
        presentation_library.clear_load_errors();
        ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
        ASSERT_EQ(presentation_library.get_load_errors().size(), c.errors);
        const std::string& e = presentation_library.get_load_errors()[0];
        EXPECT_NE(e.find(path), std::string::npos) << e;
        EXPECT_NE(e.find(c.error_part), std::string::npos) << e;
        Presentation_header* left = presentation_library.get_presentation(sig);
        EXPECT_EQ(left != nullptr, c.presentation_left);
        if (left) {
            EXPECT_EQ(left->get_base_content_array().get_count(), c.components_left);
        }
        archive.close_document(nullptr);
    }
}

// Scripts ask for an item wherever it is shown; the rows' own records come first, by level.
TEST(Expansion_lookup, ItemsAreRecordedAndMarkedAcrossTheirLevels) {
    constexpr std::uint32_t type = 7;
    CE_Lookup lookup;
    EXPECT_EQ(lookup.get_item_state(type, 1), CE_Lookup::not_recorded);
    EXPECT_FALSE(lookup.set_summary_hidden(type, 1, true)) << "only a recorded item takes the mark";
    EXPECT_TRUE(lookup.is_empty());

    // Not yet shown anywhere: recorded for every level.
    lookup.set_item_expanded(type, 1, true);
    EXPECT_EQ(lookup.get_element(CE_Lookup_key::for_item(0, type, 1)), CE_Lookup::expanded);
    EXPECT_EQ(lookup.get_item_state(type, 1), CE_Lookup::expanded);

    // Shown on levels 2 and 3: both records follow, the shallowest answers.
    lookup.collapse(CE_Lookup_key::for_item(3, type, 2));
    lookup.expand(CE_Lookup_key::for_item(2, type, 2));
    lookup.collapse(CE_Lookup_key::for_group(2, vq_string("Zone A")));
    EXPECT_EQ(lookup.get_item_state(type, 2), CE_Lookup::expanded);
    lookup.set_item_expanded(type, 2, false);
    EXPECT_EQ(lookup.get_element(CE_Lookup_key::for_item(2, type, 2)), CE_Lookup::collapsed);
    EXPECT_EQ(lookup.get_element(CE_Lookup_key::for_item(3, type, 2)), CE_Lookup::collapsed);
    EXPECT_EQ(lookup.size(), 4u);

    // The summary mark survives expanding and collapsing, and is the item's alone.
    EXPECT_TRUE(lookup.set_summary_hidden(type, 2, true));
    lookup.expand(CE_Lookup_key::for_item(2, type, 2));
    EXPECT_TRUE(lookup.is_summary_hidden(type, 2));
    EXPECT_EQ(lookup.get_item_state(type, 2), CE_Lookup::expanded);
    EXPECT_FALSE(lookup.is_summary_hidden(type, 1));
    EXPECT_FALSE(lookup.is_summary_hidden(type + 1, 2));
    lookup.set_summary_hidden(type, 2, false);
    EXPECT_FALSE(lookup.is_summary_hidden(type, 2));

    CE_Lookup copy(Component_signature{{}, 5});
    copy.copy_elements_from(lookup);
    EXPECT_EQ(copy.size(), lookup.size());
    EXPECT_EQ(copy.get_item_state(type, 1), CE_Lookup::expanded);
    EXPECT_EQ(copy.get_key().number, 5u) << "the copy keeps its own signature";
}

// The recorded rows stand in one array in key order, each key once whatever order they came in; a
// key is found by its place, not by its flags.
TEST(Expansion_lookup, RowsStandOnceInKeyOrderAndAreFoundWhateverTheirFlags) {
    CE_Lookup lookup;
    const std::uint32_t ids[] = {9, 3, 7, 1, 3, 8, 2, 9, 5};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        const CE_Lookup_key key = CE_Lookup_key::for_item(static_cast<std::uint16_t>(ids[i] % 3), 4, ids[i]);
        i % 2 ? lookup.collapse(key) : lookup.expand(key);
    }
    lookup.collapse(CE_Lookup_key::for_group(1, vq_string("Zone B")));
    EXPECT_TRUE(lookup.forget(CE_Lookup_key::for_item(2, 4, 8)));
    EXPECT_FALSE(lookup.forget(CE_Lookup_key::for_item(2, 4, 8)));
    const dynamic_array<CE_Lookup_key>& keys = lookup.keys();
    ASSERT_EQ(keys.get_count(), 7) << "six items and a group";
    for (int i = 1; i < keys.get_count(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << "at " << i;
    CE_Lookup_key flagged = CE_Lookup_key::for_item(0, 4, 9);
    flagged.flags = CE_Lookup::flag_summary_hidden;
    EXPECT_EQ(lookup.get_element(flagged), CE_Lookup::collapsed) << "the last word on 9 was a collapse";
    EXPECT_EQ(lookup.get_element(CE_Lookup_key::for_item(0, 4, 3)), CE_Lookup::expanded);

    // A copy takes the rows one by one, in the same order.
    CE_Lookup copy;
    copy.expand(CE_Lookup_key::for_item(5, 4, 100));
    copy.copy_elements_from(lookup);
    ASSERT_EQ(copy.keys().get_count(), keys.get_count());
    for (int i = 0; i < keys.get_count(); ++i) {
        EXPECT_EQ(copy.keys()[i], keys[i]);
        EXPECT_EQ(copy.keys()[i].flags, keys[i].flags);
    }
}

} // namespace
