// Contracts and their resolver over the default repository's activities presentation: flag words and
// requests, signature and lookup order, caching once, source kinds, the knob by extension class,
// settings read and written back, and the clone's reset masks.
#include "presentation_fixture.h"

#include "presentation/Open_combo_presentation.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"

#include <array>
#include <string>
#include <vector>

namespace {

using S = General_spreadsheet_presentation_settings;

ipointer<Presentation_contract> activities_contract(qCollection* source) {
    ipointer<Presentation_contract> c(new Presentation_contract());
    c->set_knob_parameter_text(vq_string("Activities"));
    c->set_source_collection(source);
    return c;
}

std::vector<std::string> captions(const Column_preset_definition* preset) {
    std::vector<std::string> out;
    if (preset)
        for (const auto& column : preset->columns())
            out.push_back(column.get_caption().str());
    return out;
}

TEST(Flag_words, TheLowBitsPickTheWordAndNeverCountInATest) {
    Flag_words f;
    f.set(0x41);
    EXPECT_EQ(f.word(1), 0x41u);
    EXPECT_TRUE(f.test(0x41));
    EXPECT_FALSE(f.test(0x81)) << "same word, another bit";
    EXPECT_FALSE(f.test(0x40)) << "same bit, word 0";
    f.set(0x81);
    f.set(0x41, false);
    EXPECT_EQ(f.word(1), 0x80u) << "clearing takes the word bits with it";
    EXPECT_FALSE(f.test(0x1)) << "a constant without bits above the word index never tests set";
}

TEST(Presentation_contract, RequestsMarginsAndExplicitValues) {
    ipointer<Presentation_contract> c(new Presentation_contract());
    EXPECT_EQ(c->get_refresh_request(), 1u) << "none pending reads 1";
    c->request_refresh(0x201);
    c->request_refresh(0x401);
    EXPECT_EQ(c->get_refresh_request(), 0x401u) << "one refresh request at a time";
    c->request_measure(0x1001);
    EXPECT_EQ(c->get_refresh_request(), 0x401u);
    EXPECT_EQ(c->get_measure_request(), 0x1001u);
    c->request_refresh(0);
    EXPECT_EQ(c->get_refresh_request(), 1u);
    EXPECT_EQ(c->get_measure_request(), 0x1001u);

    c->set_margins(10, 20, 30, 40);
    c->set_margins(-1, 5, -1, 0);
    EXPECT_EQ(c->get_margins(), (std::array<std::int32_t, 4>{10, 5, 30, 0}));

    c->set_spreadsheet_orientation(0);
    EXPECT_FALSE(c->state_flags().test(state_orientation_explicit)) << "the value held already";
    c->set_spreadsheet_orientation(4);
    EXPECT_TRUE(c->state_flags().test(state_orientation_explicit));
    c->set_extension_class(vq_string("Gantt"));
    c->state_flags().set(state_extension_class_explicit, false);
    c->set_extension_class(vq_string("Gantt"));
    EXPECT_FALSE(c->state_flags().test(state_extension_class_explicit)) << "the one held";

    c->set_none_row(true);
    EXPECT_TRUE(c->has_none_row());
    EXPECT_FALSE(c->is_fixed());

    // A request goes into the word its low bits name; word 1's request bits are cleared first.
    c->request_refresh(0x401);
    c->request_refresh(0x202);
    EXPECT_EQ(c->get_refresh_request(), 1u) << "the word-1 request was cleared";
    EXPECT_EQ(c->request_flags().word(2) & 0xF01u, 0x200u);

    c->set_secondary_text(vq_string("self.DrawAreaContent"));
    EXPECT_STREQ(c->get_secondary_text().c_str(), "self.DrawAreaContent");
}

TEST(Options_item_source, OnlyANameAMemberAndAnOpeningBracketSplit) {
    struct Case {
        const char* text;
        bool split;
        const char* name;
    } cases[] = {
        {"Project.Resources(", true, "Project"},
        {"_p1.List(1, 2)", true, "_p1"},
        {"Project.Resources", false, ""},
        {"Project(", false, ""},
        {".Resources(", false, ""},
        {"Project.(", false, ""},
        {"1Project.Resources(", false, ""},
        {"Project .Resources(", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        vq_string name("kept");
        EXPECT_EQ(split_options_item_source(vq_string(c.text), name), c.split) << c.text;
        EXPECT_STREQ(name.c_str(), c.split ? c.name : "kept") << c.text;
    }
}

class Resolver_test : public Presentation_fixture {};

TEST_F(Resolver_test, ANewContractHasNoSignatureAndResolvesNothing) {
    ipointer<Presentation_contract> c(new Presentation_contract());
    Presentation_resolver r(c.get());
    EXPECT_EQ(r.get_signature(), nullptr);
    EXPECT_EQ(r.get_presentation_header(), nullptr);
    EXPECT_EQ(r.get_general_settings(), nullptr);
    EXPECT_EQ(r.get_column_preset(), nullptr);
    EXPECT_EQ(r.get_data_collector(), nullptr);
    EXPECT_EQ(r.get_source_kind(), 0);
    EXPECT_FALSE(r.start_collection());
    EXPECT_EQ(r.get_active_set(), nullptr);
    // Without settings: the defaults.
    EXPECT_EQ(r.get_spreadsheet_orientation(), 2);
    EXPECT_EQ(r.get_drawing_mask(), 4095u);
    EXPECT_EQ(r.get_floating_right_margin(), 0);
    EXPECT_EQ(r.get_save_scroll_position(), 1);
    EXPECT_EQ(r.get_display_column(), 255);
}

TEST_F(Resolver_test, TheTextSignatureWinsOverTheNumber) {
    ipointer<Presentation_contract> c(new Presentation_contract());
    c->set_presentation_id(5);
    {
        Presentation_resolver r(c.get());
        ASSERT_NE(r.get_signature(), nullptr);
        EXPECT_EQ(r.get_signature()->get_kind(), Presentation_signature::kind_id);
        EXPECT_EQ(r.get_signature()->get_id(), 5);
    }
    ipointer<Presentation_contract> d(new Presentation_contract());
    d->set_presentation_id(5);
    d->set_knob_parameter_text(vq_string("Activities"));
    Presentation_resolver r(d.get());
    ASSERT_NE(r.get_signature(), nullptr);
    EXPECT_EQ(r.get_signature()->get_kind(), Presentation_signature::kind_string);
    EXPECT_EQ(r.get_presentation_header(),
              presentation_library.get_presentation(Presentation_signature_string(vq_string("Activities"))));
}

// The project's own presentation takes what it lacks from the repository's, once, and keeps it.
TEST_F(Resolver_test, ComponentsComeFromTheRepositoryOnceAndAreCachedInTheContract) {
    const Presentation_signature_string sig(vq_string("Activities"));
    Presentation_header* repository = presentation_library.get_presentation(sig);
    ASSERT_NE(repository, nullptr);
    Presentation_header* own = presentation_library.create_presentation(sig, 0);
    ASSERT_NE(own, repository);

    auto c = activities_contract(activity->GetQAllItemCollection());
    Presentation_resolver r(c.get());
    EXPECT_EQ(r.get_presentation_header(), own);
    Column_preset_definition* preset = r.get_column_preset();
    EXPECT_EQ(captions(preset), (std::vector<std::string>{"Codice", "Nome", "Inizio", "Fine", "Durata",
                                                          "Predecessori", "Luogo di inizio", "Luogo di fine",
                                                          "Avanzamento", "Risorse", "Gantt"}));
    EXPECT_TRUE(own->get_current_content_array()->contains(preset))
        << "the copy is filed into the own header";
    S* settings = r.get_general_settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->get_expression_def(0, S::setting_none_group_name).c_str(), "(nessun luogo)");
    EXPECT_TRUE(own->get_current_content_array()->contains(settings));
    Auto_collector_instructions* code = r.get_collector_instructions();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->get_sort_keys().size(), 2u) << "the repository's saved instructions, not compiled ones";

    // A second resolver over the contract answers from the cache; a second contract finds the filed ones.
    Presentation_resolver again(c.get());
    EXPECT_EQ(again.get_column_preset(), preset);
    EXPECT_EQ(again.get_general_settings(), settings);
    const int filed = own->get_current_content_array()->get_count();
    auto d = activities_contract(activity->GetQAllItemCollection());
    Presentation_resolver other(d.get());
    EXPECT_EQ(other.get_column_preset(), preset);
    EXPECT_EQ(other.get_general_settings(), settings);
    EXPECT_EQ(own->get_current_content_array()->get_count(), filed) << "nothing filed twice";

    // The own header's active component comes before any repository's.
    auto mine = std::make_unique<S>(0);
    mine->add_expression_def(vq_string("mine"), 0, S::setting_none_group_name);
    S* mine_ptr = mine.get();
    own->put_component(mine.release());
    auto e = activities_contract(activity->GetQAllItemCollection());
    EXPECT_EQ(Presentation_resolver(e.get()).get_general_settings(), mine_ptr);
}

TEST_F(Resolver_test, SourceKindsComeFromRealReferencesOnly) {
    ipointer<Presentation_contract> c = activities_contract(activity->GetQAllItemCollection());
    Presentation_resolver r(c.get());
    EXPECT_EQ(r.get_source_kind(), source_kind_unowned_collection);
    ASSERT_NE(r.get_source_descriptor(), nullptr);
    EXPECT_EQ(r.get_source_descriptor()->type_id, activity->get_type_code());
    EXPECT_EQ(r.get_source_descriptor()->flags, Source_descriptor::flag_plain_collection);
    EXPECT_EQ(r.get_source_type(), activity);

    ipointer<Presentation_contract> owned = activities_contract(activities);
    Presentation_resolver o(owned.get());
    EXPECT_EQ(o.get_source_kind(), source_kind_owned_collection);
    EXPECT_EQ(o.get_source_descriptor()->type_id, project_type->get_type_code());
    EXPECT_EQ(o.get_source_descriptor()->attribute_index, project_type->get_member_no("Activities"));
    EXPECT_EQ(o.get_source_owner(), project);
    EXPECT_EQ(o.get_source_type(), activity);

    qItem* first = add_activity("A1", "First");
    const std::string id_text = std::to_string(first->get_id_lo());
    struct Case {
        const char* name;
        variant source;
    } cases[] = {
        {"a text of the item's number", variant(id_text.c_str())},
        {"the item's number", variant(static_cast<int>(first->get_id_lo()))},
        {"a number", variant(vq_number(12.0))},
        {"an item that collects nothing", variant(first)},
        {"nothing", variant()},
    };
    for (const auto& cs : cases) {
        ipointer<Presentation_contract> k(new Presentation_contract());
        k->set_knob_parameter_text(vq_string("Activities"));
        k->set_source(cs.source);
        Presentation_resolver kr(k.get());
        EXPECT_EQ(kr.get_source_kind(), 0) << cs.name;
        EXPECT_EQ(kr.get_source_descriptor(), nullptr) << cs.name;
        EXPECT_EQ(kr.get_data_collector(), nullptr) << cs.name;
    }

    // An item that stands for a collector of its own is the collector: kind 1000, no descriptor.
    ipointer<Auto_data_collector> own_collector(new Auto_data_collector());
    register_item_collector(first, own_collector.get());
    ipointer<Presentation_contract> k(new Presentation_contract());
    k->set_knob_parameter_text(vq_string("Activities"));
    k->set_source(variant(first));
    Presentation_resolver kr(k.get());
    EXPECT_EQ(kr.get_source_kind(), contract_source_kind_none);
    EXPECT_EQ(kr.get_source_descriptor(), nullptr);
    EXPECT_EQ(kr.get_data_collector(), own_collector.get());

    // A text or a number names an item by its whole id through the item table, never as an address.
    struct Named {
        const char* name;
        variant source;
        std::uint16_t kind;
    } named[] = {
        {"a text of the item's whole id", variant(std::to_string(first->GetId()).c_str()),
         contract_source_kind_none},
        {"the instance number alone", variant(static_cast<int>(first->get_id_lo())), 0},
        {"a text of no item's id", variant(std::to_string(first->GetId() + 1000).c_str()), 0},
    };
    for (const auto& cs : named) {
        ipointer<Presentation_contract> n(new Presentation_contract());
        n->set_knob_parameter_text(vq_string("Activities"));
        n->set_source(cs.source);
        Presentation_resolver nr(n.get());
        EXPECT_EQ(nr.get_source_kind(), cs.kind) << cs.name;
        EXPECT_EQ(nr.get_data_collector(), cs.kind ? own_collector.get() : nullptr) << cs.name;
    }
    unregister_item_collector(first);
}

class Counting_knob : public Spreadsheet_manipulator_knob {
public:
    static inline int made = 0;
    void source_resolved(std::uint16_t kind, const Source_descriptor*, std::int32_t parameter) override {
        told_kind = kind;
        told_parameter = parameter;
    }
    void set_owner(std::int32_t option) override { told_option = option; }
    int told_kind = 0;
    int told_parameter = 0;
    int told_option = 0;
};

Spreadsheet_manipulator_knob* make_counting_knob(Presentation_contract&, iData_set_spreadsheet*) {
    ++Counting_knob::made;
    return new Counting_knob();
}

TEST_F(Resolver_test, TheExtensionClassChoosesTheKnobOnceUntilACloneResetsIt) {
    register_knob_maker(vq_string("Gantt"), &make_counting_knob);
    Counting_knob::made = 0;
    auto c = activities_contract(activity->GetQAllItemCollection());
    c->set_extension_class(vq_string("Gantt"));
    c->set_knob_parameter_value(7);
    Presentation_resolver r(c.get());
    Spreadsheet_manipulator_knob* knob = r.get_knob();
    EXPECT_NE(dynamic_cast<Counting_knob*>(knob), nullptr);
    EXPECT_STREQ(r.get_general_settings()->get_expression_def(0, S::setting_extension_class).c_str(), "Gantt")
        << "a class set explicitly is written into the settings";
    EXPECT_EQ(r.get_source_kind(), source_kind_unowned_collection);
    EXPECT_EQ(static_cast<Counting_knob*>(knob)->told_kind, source_kind_unowned_collection);
    EXPECT_EQ(static_cast<Counting_knob*>(knob)->told_parameter, 7);
    c->set_owner(12);
    EXPECT_EQ(static_cast<Counting_knob*>(knob)->told_option, 12) << "the attached knob hears the option";

    c->set_extension_class(vq_string("Something else"));
    EXPECT_EQ(r.get_knob(), knob) << "the knob stays until a clone drops it";
    EXPECT_EQ(Counting_knob::made, 1);

    r.get_general_settings()->add_expression_def(vq_string("Sample"), 0, S::setting_extension_class);
    ipointer<Presentation_contract> clone(r.clone(0x10));
    Presentation_resolver cr(clone.get());
    Spreadsheet_manipulator_knob* plain = cr.get_knob();
    EXPECT_NE(plain, knob);
    EXPECT_EQ(dynamic_cast<Counting_knob*>(plain), nullptr) << "\"Sample\" has no maker here: the plain knob";
    EXPECT_EQ(cr.get_data_sheet()->get_columns_count(), 60) << "the plain knob gives no sheet: a new one";
    register_knob_maker(vq_string("Gantt"), nullptr);
}

// A view that renews its contract puts each clone in place of the old one. The clone's parent is the
// contract it came from; the chain behind stops where nothing but the chain holds a contract, so many
// renewals keep three contracts, not one per renewal. A contract someone else still holds keeps its
// own parent.
TEST_F(Resolver_test, RenewingAContractManyTimesKeepsAShortChainOfParents) {
    add_activity("A1", "First");
    ipointer<Presentation_contract> held = activities_contract(activities);
    const auto chain = [](const Presentation_contract* c) {
        int n = 0;
        for (; c != nullptr; c = c->get_parent())
            ++n;
        return n;
    };
    const auto renew = [&] {
        Presentation_contract* old = held.get();
        held = Presentation_resolver(old).clone(0x1000);
        EXPECT_EQ(held->get_parent(), old);
    };
    for (int i = 0; i < 200; ++i) {
        renew();
        EXPECT_LE(chain(held.get()), 3) << i;
    }
    EXPECT_EQ(held->get_parent()->m_refs.get(), 1) << "the old contract is held by its clone alone";
    const ipointer<Presentation_contract> kept = held;
    renew();
    renew();
    EXPECT_EQ(chain(kept.get()), 2) << "a contract still held elsewhere keeps its parent";
}

TEST_F(Resolver_test, CloneMasksDropWhatMustBeFoundAgain) {
    add_activity("A1", "First");
    auto c = activities_contract(activities);
    c->set_force_synchronous(true);
    Presentation_resolver r(c.get());
    ASSERT_NE(r.get_active_set(), nullptr);
    Column_preset_definition* preset = r.get_column_preset();
    S* settings = r.get_general_settings();
    Auto_data_collector* collector = r.get_data_collector();

    ipointer<Presentation_contract> same(r.clone(0));
    Presentation_resolver s(same.get());
    EXPECT_EQ(same->get_parent(), c.get());
    EXPECT_EQ(same->m_refs.get(), 1) << "only the caller holds the clone";
    EXPECT_EQ(s.get_column_preset(), preset);
    EXPECT_EQ(s.get_general_settings(), settings);
    EXPECT_EQ(s.get_data_collector(), collector);
    EXPECT_EQ(s.get_active_set(), r.get_active_set());

    ipointer<Presentation_contract> fresh(r.clone(0x140A));
    Presentation_resolver f(fresh.get());
    EXPECT_TRUE(fresh->request_flags().test(request_named_instructions));
    EXPECT_TRUE(fresh->request_flags().test(request_named_settings));
    EXPECT_EQ(f.get_source_kind(), source_kind_owned_collection) << "the source stays resolved";
    EXPECT_NE(f.get_data_collector(), collector) << "a new collector";
    EXPECT_NE(f.get_data_set(), r.get_data_set()) << "and a new data set";
    EXPECT_FALSE(fresh->request_flags().test(request_named_instructions)) << "taken again, flag used up";
    ASSERT_NE(f.get_active_set(), nullptr);
    EXPECT_EQ(f.get_active_set()->size(), r.get_active_set()->size());
    EXPECT_EQ(f.get_column_preset(), preset) << "found again in the header's current array";
}

TEST_F(Resolver_test, SettingsReadAndWrittenBack) {
    auto c = activities_contract(activities);
    Presentation_resolver r(c.get());
    S* s = r.get_general_settings();
    ASSERT_NE(s, nullptr);
    struct Case {
        std::int32_t angle;
        std::int32_t orientation;
    } angles[] = {{0, 2},   {1, 4},   {90, 4},  {91, 3},  {180, 3},
                  {181, 5}, {270, 5}, {360, 2}, {-90, 5}, {-270, 4}};
    for (const auto& a : angles) {
        s->add_expression_def_long(a.angle, 0, 3);
        c->state_flags().set(state_orientation_cached, false);
        EXPECT_EQ(r.get_spreadsheet_orientation(), a.orientation) << a.angle;
    }
    c->set_spreadsheet_orientation(5);
    c->state_flags().set(state_orientation_cached, false);
    EXPECT_EQ(r.get_spreadsheet_orientation(), 5);
    EXPECT_EQ(s->get_expression_long(0, 3), 270) << "an explicit orientation goes into the settings";

    // A holder's option word lays out its own sheet and leaves the settings other sheets read alone.
    auto held = activities_contract(activities);
    Presentation_resolver h(held.get());
    ASSERT_EQ(h.get_general_settings(), s) << "the same presentation's settings";
    s->add_expression_def_long(90, 0, 3);
    for (const std::int32_t word : {0, 1, 6}) {
        held->set_option_word(word);
        held->state_flags().set(state_orientation_cached, false);
        EXPECT_EQ(h.get_spreadsheet_orientation(), 4) << "word " << word << " is passed over";
    }
    held->set_option_word(5);
    EXPECT_EQ(h.get_spreadsheet_orientation(), 5);
    EXPECT_EQ(s->get_expression_long(0, 3), 90) << "the settings keep their angle";
    auto other = activities_contract(activities);
    EXPECT_EQ(Presentation_resolver(other.get()).get_spreadsheet_orientation(), 4)
        << "another sheet of the presentation";
    held->set_option_word(2);
    EXPECT_EQ(h.get_spreadsheet_orientation(), 2);

    c->set_drawing_mask(4093);
    EXPECT_EQ(r.get_drawing_mask(), 3837u) << "both switches written on, so bits 1 and 8 go";
    s->add_expression_def_long(1, 0, 116);
    EXPECT_EQ(r.get_drawing_mask(), 3837u & ~(1u << 11));

    Presentation_default_font font;
    EXPECT_FALSE(r.get_default_font(font));
    s->add_expression_def(vq_string(std::string(40, 'x').c_str()), 0, 59);
    s->add_expression_def_long(1, 0, 61);
    EXPECT_TRUE(r.get_default_font(font));
    EXPECT_EQ(std::string(font.face_name), std::string(31, 'x'));
    EXPECT_EQ(font.style, Presentation_default_font::style_bold);

    struct Source_case {
        const char* text;
        const char* type_name;
    } sources[] = {
        {"dim o as Location = system.AllInstances(\"Location\")", "Location"},
        {"o as Location = self", "Location"},
        {"\"o\" as Location = self", ""},
        {"o as Location =", ""},
        {"o = self", ""},
        {"", ""},
    };
    for (const auto& sc : sources) {
        s->add_expression_def(vq_string(sc.text), 0, 11);
        c->state_flags().set(state_options_source_cached, false);
        EXPECT_STREQ(r.get_options_source_name().c_str(), sc.type_name) << sc.text;
    }
    EXPECT_EQ(r.get_options_item(), nullptr) << "nothing found for the last text";

    s->add_expression_def_long(0, 0, 98);
    EXPECT_FALSE(r.has_group_attributes_handler());
    s->add_expression_def_long(1, 0, 98);
    EXPECT_TRUE(r.has_group_attributes_handler()) << "the settings say one belongs here";
    r.set_groups_attributes_handler(new Spreadsheet_manipulator_knob());
    EXPECT_FALSE(r.has_group_attributes_handler());
    r.set_groups_attributes_handler(nullptr);
    EXPECT_EQ(s->get_expression_long(0, 98), 0);
}

TEST_F(Resolver_test, GroupingCriterionsAreMadeOnceAndKeepOnePairPerCriterion) {
    auto c = activities_contract(activities);
    Presentation_resolver r(c.get());
    Gantt_grouping_criterions* g = r.get_gantt_grouping_criterions();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Presentation_resolver(c.get()).get_gantt_grouping_criterions(), g) << "the contract keeps it";
    for (std::int32_t n = -1; n <= 13; ++n)
        EXPECT_EQ(g->get_criterion_depth(n), 0) << n;
    EXPECT_EQ(g->get_tree_depth(), 0);

    g->set_ribbon_column_origin(2, 4);
    g->set_ribbon_column_origin(1, 3);
    g->set_ribbon_column_origin(2, 6); // the same criterion again: its pair takes the new origin
    ASSERT_EQ(g->exceptions().get_count(), 2);
    ASSERT_NE(g->find_criterion(2), nullptr);
    EXPECT_EQ(g->find_criterion(2)->origin, 6);
    g->clear_exceptions(5); // none: nothing changes
    EXPECT_EQ(g->exceptions().get_count(), 2);
    g->clear_exceptions(2);
    EXPECT_EQ(g->find_criterion(2), nullptr);
    ASSERT_NE(g->find_criterion(1), nullptr);
    EXPECT_EQ(g->exceptions()[0].criterion, 1) << "the pairs after it move up";
    g->clear_all_exceptions();
    EXPECT_EQ(g->find_criterion(1), nullptr);
    EXPECT_FALSE(g->exceptions().has_storage()) << "the block went back to the thread's heap";

    std::array<std::int32_t, Gantt_grouping_criterions::max_criterions + 1> depths{};
    depths[0] = 4;
    depths[12] = 2;
    g->set_depths(depths);
    EXPECT_EQ(g->get_tree_depth(), 4);
    EXPECT_EQ(g->get_criterion_depth(12), 2);
    EXPECT_EQ(g->get_criterion_depth(13), 0);
}

TEST_F(Resolver_test, GroupingCriterionsTakeTheCollectorsGroupingDepths) {
    EXPECT_EQ(Presentation_resolver(ipointer<Presentation_contract>(new Presentation_contract()).get())
                  .prepare_gantt_grouping_criterions(),
              nullptr)
        << "no collector, nothing to hand the scripts";
    add_activity("A1", "First");
    auto c = activities_contract(activities);
    c->set_force_synchronous(true);
    Presentation_resolver r(c.get());
    Auto_collector_instructions* code = r.get_collector_instructions();
    ASSERT_NE(code, nullptr);
    code->group_levels() = {{"self.Name", Collector_sort_direction::ascending, ""},
                            {"self.Code", Collector_sort_direction::ascending, ""}};
    Gantt_grouping_criterions* g = r.prepare_gantt_grouping_criterions();
    ASSERT_EQ(g, r.get_gantt_grouping_criterions());
    EXPECT_NE(r.get_active_set(), nullptr) << "the data was collected";
    EXPECT_EQ(g->get_tree_depth(), 2);
    EXPECT_EQ(g->get_criterion_depth(1), 1);
    EXPECT_EQ(g->get_criterion_depth(2), 2);
    EXPECT_EQ(g->get_criterion_depth(3), 0);
}

TEST_F(Resolver_test, AutoExpandLevelIsClampedToOneToSixtyThree) {
    auto c = activities_contract(activities);
    S* s = Presentation_resolver(c.get()).get_general_settings();
    struct Case {
        std::int32_t setting;
        int level;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {63, 63}, {200, 63}, {-4, 1}};
    for (const auto& cs : cases) {
        s->add_expression_def_long(cs.setting, 0, S::setting_auto_expand_level);
        ipointer<Presentation_contract> k(Presentation_resolver(c.get()).clone(0x1));
        EXPECT_EQ(Presentation_resolver(k.get()).get_auto_expand_level(), cs.level) << cs.setting;
    }
}

} // namespace

namespace {

TEST_F(Resolver_test, Mask0x400TakesTheSettingsOfTheNamedPresentation) {
    auto c = activities_contract(activities);
    c->set_presentation_name(vq_string("Resources"));
    Presentation_resolver r(c.get());
    S* own = r.get_general_settings();
    ASSERT_NE(own, nullptr);
    Presentation_header* resources =
        presentation_library.get_presentation(Presentation_signature_string(vq_string("Resources")));
    ASSERT_NE(resources, nullptr);
    auto settings = std::make_unique<S>(0);
    S* theirs = settings.get();
    resources->put_component(settings.release());
    theirs->add_expression_def(vq_string("from resources"), 0, S::setting_none_group_name);

    ipointer<Presentation_contract> clone(r.clone(0x400));
    Presentation_resolver cr(clone.get());
    S* taken = cr.get_general_settings();
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, theirs) << "a copy of its own";
    EXPECT_STREQ(taken->get_expression_def(0, S::setting_none_group_name).c_str(), "from resources");
    EXPECT_FALSE(clone->request_flags().test(request_named_settings)) << "used once";
    EXPECT_EQ(cr.get_presentation_header()->get_component<S>(S::type, 0), taken)
        << "filed into the own header";
}

TEST_F(Resolver_test, TheConditionIsEvaluatedOnceUntilItsTextChanges) {
    auto c = activities_contract(activities);
    Presentation_resolver r(c.get());
    EXPECT_FALSE(r.evaluate_condition()) << "no text";
    c->set_condition_expression(vq_string("1 + 1"));
    EXPECT_TRUE(r.evaluate_condition());
    c->set_condition_expression(vq_string("1 + 1"));
    EXPECT_TRUE(c->state_flags().test(state_condition_evaluated)) << "the same text keeps its value";
    c->set_condition_expression(vq_string("1 - 1"));
    EXPECT_FALSE(r.evaluate_condition()) << "a new text is evaluated again";
}

TEST_F(Resolver_test, TheNamedPresentationIsLookedUpOnceUntilCleared) {
    auto c = activities_contract(activities);
    c->set_presentation_name(vq_string("Activities"));
    Presentation_resolver r(c.get());
    Presentation_header* first = r.get_named_presentation();
    ASSERT_EQ(first, presentation_library.get_presentation(Presentation_signature_string("Activities")));
    c->set_presentation_name(vq_string("Resources"));
    EXPECT_EQ(r.get_named_presentation(), first) << "kept from the first lookup";
    r.clear_second_presentation();
    EXPECT_EQ(r.get_named_presentation(),
              presentation_library.get_presentation(Presentation_signature_string("Resources")));
}

TEST_F(Resolver_test, ThePopupOpensWithinItsBoundsAndRemembersItsColumn) {
    auto c = activities_contract(activities);
    Presentation_resolver r(c.get());
    struct Case {
        std::int32_t requested;
        std::int32_t remembered;
        std::int32_t width;
    } cases[] = {
        {100, 0, 150},
        {200, 0, 200},
        {500, 0, 370},
        // The other visible columns are far wider than 370 pixels.
        {100, 60, 370},
        {500, 60, 500},
    };
    for (const auto& cs : cases) {
        r.forget_popup_layout();
        if (cs.remembered)
            r.set_remembered_popup_width(cs.remembered);
        const auto size = open_combo::choose_popup_size(r, cs.requested, false, 265000);
        EXPECT_EQ(size.width, cs.width) << cs.requested << " " << cs.remembered;
        EXPECT_EQ(size.height, 370);
    }
    EXPECT_EQ(r.get_display_column(), 0) << "the first visible text column";
    r.set_remembered_popup_width(80);
    EXPECT_EQ(r.get_display_column(), 0) << "remembered now";
    EXPECT_EQ(r.get_remembered_popup_width(), 80);
    open_combo::choose_popup_size(r, 200, true, 265000);
    EXPECT_EQ(r.get_remembered_popup_width(), 0) << "Ctrl forgets";

    // A remembered index of 9 (nibble 10) reads negative: the column is searched again.
    r.get_general_settings()->add_expression_def_long(static_cast<std::int32_t>(0xA0000000u | 40), 0,
                                                      setting_popup_layout);
    EXPECT_EQ(r.get_display_column(), 0);
    EXPECT_EQ(r.get_remembered_popup_width(), 40);

    Column_preset_definition narrow;
    narrow.add_column(Column_definition(1, vq_string("Code"), 2650, 1));
    narrow.add_column(Column_definition(2, vq_string("Name"), 5300, 1));
    EXPECT_EQ(open_combo::columns_width(&narrow, 50, 0, 265000), 200 + 37 + 50);
    narrow.get_column(1)->set_show_icon(true);
    EXPECT_EQ(open_combo::columns_width(&narrow, 50, 0, 265000), 200 + 83 + 50);
}

} // namespace

namespace {

// Settings are looked for in the own header's current array, then its base default, then the base
// repositories' defaults, then their actives; what is found elsewhere is copied into the own header.
TEST_F(Resolver_test, LookupOrderIsCurrentBaseDefaultRepositoryDefaultsRepositoryActives) {
    const Presentation_signature_string sig(vq_string("Lookup order"));
    auto settings = [](const char* marker, std::uint16_t flags) {
        auto s = std::make_unique<S>(0);
        s->add_expression_def(vq_string(marker), 0, S::setting_none_group_name);
        s->flags = flags;
        return s;
    };
    struct Case {
        const char* name;
        bool repository_active, repository_default, own_default, own_active;
        const char* found;
    } cases[] = {
        {"a repository's active only", true, false, false, false, "repository active"},
        {"a repository's default first", true, true, false, false, "repository default"},
        {"the own default before any repository", true, true, true, false, "own default"},
        {"the own active before anything", true, true, true, true, "own active"},
        {"nothing anywhere: a new record", false, false, false, false, ""},
    };
    constexpr int repository_origin = 7;
    for (const auto& cs : cases) {
        presentation_library.unload(0);
        presentation_library.unload(repository_origin);
        Presentation_header* repository = presentation_library.create_presentation(sig, repository_origin);
        if (cs.repository_active)
            repository->adopt_base_component(
                settings("repository active", Presentation_component::flag_active));
        if (cs.repository_default)
            repository->adopt_base_component(
                settings("repository default", Presentation_component::flag_default));
        Presentation_header* own = presentation_library.create_presentation(sig, 0);
        if (cs.own_default)
            own->adopt_base_component(settings("own default", Presentation_component::flag_default));
        if (cs.own_active)
            own->adopt_base_component(settings("own active", Presentation_component::flag_active));

        ipointer<Presentation_contract> c(new Presentation_contract());
        c->set_knob_parameter_text(vq_string("Lookup order"));
        Presentation_resolver r(c.get());
        ASSERT_EQ(r.get_presentation_header(), own) << cs.name;
        S* found = r.get_general_settings();
        ASSERT_NE(found, nullptr) << cs.name;
        EXPECT_STREQ(found->get_expression_def(0, S::setting_none_group_name).c_str(), cs.found) << cs.name;
        EXPECT_TRUE(found->is_active()) << cs.name;
        EXPECT_TRUE(own->get_current_content_array()->contains(found)) << cs.name;
        EXPECT_FALSE(repository->get_base_content_array().contains(found)) << cs.name;
    }
    presentation_library.unload(repository_origin);
}

} // namespace

namespace {

TEST_F(Resolver_test, ColumnPresetsFromTheNamedPresentationOrBuiltFromTheType) {
    // A presentation of its own with no preset takes over the presets of the one it names.
    ipointer<Presentation_contract> c(new Presentation_contract());
    c->set_knob_parameter_text(vq_string("My activities"));
    c->set_source_collection(activities);
    c->set_presentation_name(vq_string("Activities"));
    using Templates = Column_templates_definition;
    Presentation_header* named =
        presentation_library.get_presentation(Presentation_signature_string("Activities"));
    ASSERT_NE(named, nullptr);
    Templates* theirs = named->get_component<Templates>(Templates::type, 0);
    if (!theirs) {
        theirs = new Templates(0);
        named->put_component(theirs);
    }
    theirs->columns().insert_at(Column_definition(99, vq_string("Template"), 1000, 1));
    Presentation_resolver r(c.get());
    Column_preset_definition* adopted = r.get_column_preset();
    ASSERT_NE(adopted, nullptr);
    Templates* mine = r.get_presentation_header()->get_component<Templates>(Templates::type, 0);
    ASSERT_NE(mine, nullptr) << "the named presentation's templates come along";
    ASSERT_EQ(mine->columns().get_count(), theirs->columns().get_count());
    EXPECT_EQ(mine->columns()[mine->columns().get_count() - 1].get_column_id(), 99);
    EXPECT_EQ(captions(adopted).size(), 11u) << "the named presentation's default, \"Standard\"";
    Column_preset_iterator presets(r.get_presentation_header(), Column_preset_definition::type,
                                   Column_preset_definition::presentation_key());
    std::vector<std::string> names;
    while (presets.next())
        names.push_back(presets.get_preset_name().str());
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Schedule", "Programma", "Nastri"}))
        << "saved presets come along";

    // 0x800 builds the preset anew, passing saved ones over: from the type when nothing else gives one.
    ipointer<Presentation_contract> rebuilt(r.clone(0x800));
    rebuilt->set_presentation_name(vq_string());
    rebuilt->state_flags().set(state_named_presentation_looked_up, false);
    Presentation_resolver rr(rebuilt.get());
    const std::vector<std::string> from_type = captions(rr.get_column_preset());
    EXPECT_EQ(from_type.front(), "Name");
    EXPECT_EQ(from_type.size(), 21u) << "one column per property of Activity";
    EXPECT_FALSE(rebuilt->request_flags().test(request_rebuild_column_preset));
}

TEST_F(Resolver_test, ColumnFactsAreScannedOnce) {
    auto c = activities_contract(activities);
    Presentation_resolver r(c.get());
    Column_preset_definition* preset = r.get_column_preset();
    ASSERT_NE(preset, nullptr);
    EXPECT_FALSE(r.has_visible_numbering_column());
    EXPECT_EQ(r.get_gantt_start_column(), -1);
    EXPECT_EQ(r.get_ribbon_label_column(), -1);
    preset->get_column(2)->set_cell_type(9);
    preset->get_column(4)->add_expression_set_long(300, 0, 74);
    EXPECT_FALSE(r.has_visible_numbering_column()) << "cached";
    r.forget_graphics_column_test();
    EXPECT_TRUE(r.has_visible_numbering_column());
    preset->get_column(2)->set_visibility(false);
    EXPECT_FALSE(r.has_visible_numbering_column_uncached()) << "hidden columns do not count";
    EXPECT_EQ(r.get_ribbon_label_column(), -1) << "cached";
    ipointer<Presentation_contract> fresh(r.clone(0x2));
    EXPECT_EQ(Presentation_resolver(fresh.get()).get_ribbon_label_column(), 4);
}

} // namespace
