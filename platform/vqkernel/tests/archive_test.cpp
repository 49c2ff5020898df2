#include "archive_fixture.h"
#include "test_files.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/saved_values.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Archive_fixture : public Closed_archive_fixture {
protected:
    void TearDown() override {
        archive.close_document(nullptr);
        archive.close_repositories();
        Content_archive::unregister_content(77);
        Kernel_fixture::TearDown();
    }
    // A repository of one calendar, "Std", saved as cal.qvr and opened again in a fresh kernel.
    void open_saved_calendar_repository(std::string& repo) {
        qType* calendar = qEngine_resources::instance().create_type(0x40080300, "Calendar", 0);
        const int cal_name = calendar->add_property("Name", variant::vt_string);
        qEngine_resources::instance()
            .create_item(thread, calendar)
            ->set_property(thread, cal_name, variant("Std"));
        repo = dir.file("cal.qvr");
        ASSERT_EQ(archive.save_repository(0, repo), qarta_archive::result_loaded);
        Kernel_fixture::TearDown();
        SetUp();
        ASSERT_EQ(archive.open_repository(thread, repo, ""), qarta_archive::result_loaded);
    }
    Temp_dir dir;
};

// One value of every type the kernel stores, with a flag on some.
std::vector<variant> every_kind_of_value(qItem* other) {
    std::vector<variant> values;
    values.emplace_back();
    variant null;
    null.Reset(variant::vt_null);
    values.push_back(null);
    values.emplace_back(-123456);
    values.emplace_back(true);
    values.emplace_back("città ünïcode");
    values.emplace_back(vq_number::FromRaw(-98765));
    values.emplace_back(vq_number::FromRaw(4200), variant::vt_currency);
    values.emplace_back(vq_date::FromData(12345678));
    values.emplace_back(date_time_span(-90));
    const unsigned char bytes[] = {0, 1, 2, 255};
    values.emplace_back(vq_memory(bytes, sizeof bytes, vq_memory::type_bitmap));
    variant v32;
    v32.SetValue32(0x7FFFFFFF);
    values.push_back(v32);
    variant_array arr;
    arr.Add(variant(1));
    arr.Add(variant("two"));
    variant_array inner;
    inner.Add(variant(other));
    arr.Add(variant(inner));
    values.emplace_back(arr);
    values.emplace_back(other);
    variant flagged("read only");
    flagged.SetFlag(variant::flag_readonly);
    values.push_back(flagged);
    return values;
}

bool same(const variant& a, const variant& b) {
    if (a.GetWord() != b.GetWord())
        return false;
    if (a.GetType() == variant::vt_array) {
        const auto* x = a.GetArray();
        const auto* y = b.GetArray();
        if (x->GetElementsNo() != y->GetElementsNo())
            return false;
        for (int i = 0; i < x->GetElementsNo(); ++i)
            if (!same(x->GetAt(i), y->GetAt(i)))
                return false;
        return true;
    }
    if (a.GetType() == variant::vt_item)
        return a.GetItem()->GetId() == b.GetItem()->GetId();
    if (a.GetType() == variant::vt_memory)
        return *a.GetMemory() == *b.GetMemory();
    if (a.GetType() == variant::vt_number || a.GetType() == variant::vt_currency)
        return a.GetNumber()->GetRaw() == b.GetNumber()->GetRaw();
    return a.ToString().str() == b.ToString().str();
}

} // namespace

TEST_F(Archive_fixture, ProjectRoundTripKeepsEveryValueAndStructure) {
    qItem* target = new_activity("Target", 5);
    qItem* holder = new_activity("Holder", 6);
    const auto values = every_kind_of_value(target);
    std::vector<int> numbers;
    for (std::size_t i = 0; i < values.size(); ++i) {
        numbers.push_back(activity->add_property("P" + std::to_string(i)));
        ASSERT_TRUE(holder->set_property(thread, numbers.back(), values[i]));
    }
    qCollection* c = holder->get_collection(steps);
    c->CreateNewElement(thread)->set_property(thread, step_name, variant("first"));
    c->CreateNewElement(thread)->set_property(thread, step_name, variant("second"));
    target->get_collection(steps)->add_element(thread, c->GetAt(1));
    activity->SetInstanceId(500);
    thread->commit_transaction();
    const auto holder_lo = holder->get_id_lo(), target_lo = target->get_id_lo();

    const auto path = dir.file("round.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    ASSERT_EQ(qEngine_resources::instance().get_qtype(activity_code), nullptr);

    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded) << archive.last_error();
    auto& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype("Activity");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetInstanceId(), 500u);
    qItem* h = engine.get_qitem(activity_code, holder_lo);
    qItem* t = engine.get_qitem(activity_code, target_lo);
    ASSERT_TRUE(h && t);
    // Values of item type now point at the reread item.
    const auto expected = every_kind_of_value(t);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(h->get_property(numbers[i]), expected[i]))
            << "value " << i << " type " << (expected[i].GetType() >> 16) << " read back as "
            << h->get_property(numbers[i]).ToString().str();
    EXPECT_EQ(h->get_property(numbers.back() - 1).GetItem(), t);
    qCollection* hc = h->get_collection(steps);
    ASSERT_EQ(hc->GetElementsNo(), 2);
    EXPECT_EQ(hc->GetAt(0)->getQString("Name").str(), "first");
    EXPECT_EQ(hc->GetAt(1)->get_owner_collection(), hc);
    ASSERT_EQ(t->get_collection(steps)->GetElementsNo(), 1);
    EXPECT_EQ(t->get_collection(steps)->GetAt(0), hc->GetAt(1));
    // The loaded project undoes nothing of its own loading.
    EXPECT_FALSE(thread->has_open_transaction());
    // Reopening the file that is open: nothing to do.
    EXPECT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_nothing_to_do);
}

// A project of some thousands of items reads back whole, though the load gives back the file's bytes
// as it goes; items that made their collections out of member order keep each collection's own.
TEST_F(Archive_fixture, ALargeProjectReadsBackWholeAndEachCollectionUnderItsMember) {
    const int extras = activity->add_collection("Extras", step_code);
    ASSERT_GT(extras, steps);
    constexpr int count = 9000;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < count; ++i) {
        qItem* a = new_activity(("Activity " + std::to_string(i)).c_str(), i);
        ids.push_back(a->get_id_lo());
        if (i % 1000 == 7) {
            // The later member first.
            a->get_collection(extras)->CreateNewElement(thread)->set_property(thread, step_name,
                                                                              variant("x"));
            a->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_name, variant("s"));
        }
    }
    thread->commit_transaction();
    const auto path = dir.file("large.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded) << archive.last_error();

    auto& engine = qEngine_resources::instance();
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        qItem* a = engine.get_qitem(activity_code, ids[static_cast<std::size_t>(i)]);
        if (!a || a->getQString("Name").str() != "Activity " + std::to_string(i) ||
            a->getQLong("Duration") != i) {
            ++wrong;
            continue;
        }
        const int made = i % 1000 == 7 ? 1 : 0;
        qCollection* s = a->get_collection(steps);
        qCollection* x = a->get_collection(extras);
        if (s->GetElementsNo() != made || x->GetElementsNo() != made || s == x ||
            s->get_member_no() != steps || x->get_member_no() != extras)
            ++wrong;
        else if (made &&
                 (s->GetAt(0)->getQString("Name").str() != "s" ||
                  x->GetAt(0)->getQString("Name").str() != "x" || s->GetAt(0)->get_owner_collection() != s ||
                  x->GetAt(0)->get_owner_collection() != x))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// The value a property had at the last save is read from the open project's file, whatever the item
// holds now; an item or a value the file never got reads as nothing.
TEST_F(Archive_fixture, TheSavedValueOfAPropertyComesFromTheFileNotFromMemory) {
    qItem* saved = new_activity("As saved", 1);
    const int notes = activity->add_property("Notes");
    ASSERT_TRUE(saved->set_property(thread, notes, variant("line 1\nline 2")));
    thread->commit_transaction();
    const auto path = dir.file("saved.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
    ASSERT_TRUE(saved->set_property(thread, notes, variant("changed since")));
    qItem* fresh = new_activity("Never saved", 2);

    const int name_slot = activity->get_property_no("Name");
    const struct {
        const char* what;
        std::string path;
        qItem* item;
        int slot;
        std::optional<std::string> expected;
    } cases[] = {
        {"the saved notes", path, saved, notes, "line 1\nline 2"},
        {"the saved name", path, saved, name_slot, "As saved"},
        {"an item the file never got", path, fresh, notes, std::nullopt},
        {"a slot the item had no value in", path, saved, notes + 5, std::nullopt},
        {"no file", dir.file("missing.qvp"), saved, notes, std::nullopt},
        {"no path", "", saved, notes, std::nullopt},
    };
    for (const auto& c : cases) {
        variant out("untouched");
        const bool found = kernel::storage::read_saved_property(c.path, c.item->get_id_hi(),
                                                                c.item->get_id_lo(), c.slot, out);
        EXPECT_EQ(found, c.expected.has_value()) << c.what;
        EXPECT_EQ(out.ToString().str(), c.expected.value_or("untouched")) << c.what;
    }
    EXPECT_EQ(saved->get_property(notes).ToString().str(), "changed since") << "memory keeps its value";
}

TEST_F(Archive_fixture, OpenAnswersTheCodeThePartsBranchOn) {
    new_activity("A", 1);
    const auto good = dir.file("good.qvp");
    ASSERT_EQ(archive.save(nullptr, good), qarta_archive::result_loaded);
    archive.close_document(nullptr);
    write_bytes(dir.file("foreign.qvp"), "[compound document of another program]");
    {
        std::string bytes = read_bytes(good);
        // A page of the database overwritten in the middle.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000 && i < bytes.size(); ++i)
            bytes[i] = '\x5A';
        write_bytes(dir.file("damaged.qvp"), bytes);
        write_bytes(dir.file("short.qvp"), read_bytes(good).substr(0, 1500));
    }
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"missing.qvp", qarta_archive::result_refused}, {"foreign.qvp", qarta_archive::result_not_handled},
        {"damaged.qvp", qarta_archive::result_refused}, {"short.qvp", qarta_archive::result_refused},
        {"good.qvp", qarta_archive::result_loaded},
    };
    for (const auto& c : cases) {
        archive.close_document(nullptr);
        const int code = archive.read(nullptr, dir.file(c.file), dir.path);
        EXPECT_EQ(code, c.code) << c.file << ": " << archive.last_error();
        if (code != qarta_archive::result_loaded) {
            EXPECT_FALSE(archive.last_error().empty()) << c.file;
            EXPECT_EQ(archive.m_nDocumentState & qarta_archive::doc_loaded, 0u) << c.file;
        }
    }
}

namespace {

// Another process that holds a project file open and locked, as a second instance of the program
// would, until it is let go.
class Held_elsewhere {
public:
    explicit Held_elsewhere(const std::string& path) {
        if (::pipe(m_ready) != 0 || ::pipe(m_done) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            kernel::storage::Archive_image img;
            kernel::storage::File_lock lock;
            kernel::storage::read_archive(path, img, kernel::storage::Lock_mode::exclusive, &lock);
            (void)!::write(m_ready[1], "x", 1);
            char x;
            (void)!::read(m_done[0], &x, 1);
            ::_exit(0);
        }
        char x;
        m_holding = m_child > 0 && ::read(m_ready[0], &x, 1) == 1;
    }
    ~Held_elsewhere() {
        release();
        for (int fd : {m_ready[0], m_ready[1], m_done[0], m_done[1]})
            if (fd >= 0)
                ::close(fd);
    }
    Held_elsewhere(const Held_elsewhere&) = delete;
    Held_elsewhere& operator=(const Held_elsewhere&) = delete;

    // The other process has the file open.
    bool holding() const { return m_holding; }
    // The other process lets the file go and ends.
    void release() {
        if (m_child <= 0)
            return;
        (void)!::write(m_done[1], "x", 1);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

private:
    int m_ready[2] = {-1, -1}, m_done[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_holding = false;
};

} // namespace

TEST_F(Archive_fixture, AFileOpenInAnotherProcessAnswersLocked) {
    new_activity("A", 1);
    const auto path = dir.file("shared.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded);
    archive.close_document(nullptr);
    Held_elsewhere held(path);
    ASSERT_TRUE(held.holding());
    EXPECT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_locked);
    EXPECT_EQ(archive.save(nullptr, path), qarta_archive::result_locked) << "saving over a file in use";
    // Read as the template of a new project, it opens beside the other process and keeps no name to
    // be saved back to.
    archive.m_nDocumentState |= qarta_archive::doc_from_template;
    EXPECT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded);
    EXPECT_EQ(archive.document_path(), "");
    archive.close_document(nullptr);
    archive.m_nDocumentState &= ~qarta_archive::doc_from_template;
    held.release();
    EXPECT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded);
}

namespace {
int g_content_value = 0;
std::vector<std::uint8_t> write_content(CVQSuperDoc*) {
    return {static_cast<std::uint8_t>(g_content_value)};
}
bool read_content(CVQSuperDoc*, const std::vector<std::uint8_t>& data, std::string& error) {
    if (data.size() != 1) {
        error = "one byte expected";
        return false;
    }
    g_content_value = data[0];
    return true;
}
bool convert_content(std::int32_t from, std::vector<std::uint8_t>& data) {
    if (from < 5 || data.size() != 1)
        return false;
    data[0] = static_cast<std::uint8_t>(data[0] + 100);
    return true;
}
} // namespace

TEST_F(Archive_fixture, ContentVersionsDecideConversion) {
    struct Case {
        const char* name;
        std::int32_t saved_version;
        std::uint32_t startup;
        bool convert_call;
        int code;
        int value_after;
    } cases[] = {
        {"same version", 7, 0, false, qarta_archive::result_loaded, 1},
        {"older: needs conversion", 6, 0, false, qarta_archive::result_needs_conversion, 0},
        {"older, converted on request", 6, 0, true, qarta_archive::result_converted, 101},
        {"older, upgrade allowed at start", 6, qarta_archive::startup_allow_upgrade, false,
         qarta_archive::result_converted, 101},
        {"too old to convert", 4, 0, true, qarta_archive::result_conversion_failed, 0},
        {"newer than this program", 8, 0, true, qarta_archive::result_refused, 0},
    };
    for (const auto& c : cases) {
        Kernel_fixture::TearDown();
        SetUp();
        Content_archive::register_content(
            {77, "TEST", c.saved_version, &write_content, &read_content, &convert_content});
        g_content_value = 1;
        const auto path = dir.file("content.qvp");
        ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << c.name;
        archive.close_document(nullptr);
        Content_archive::register_content({77, "TEST", 7, &write_content, &read_content, &convert_content});
        g_content_value = 0;
        archive.m_nStartupFlags = c.startup;
        const int code = c.convert_call ? archive.convert_and_read(nullptr, path, dir.path)
                                        : archive.read(nullptr, path, dir.path);
        EXPECT_EQ(code, c.code) << c.name << ": " << archive.last_error();
        EXPECT_EQ(g_content_value, c.value_after) << c.name;
    }
}

TEST_F(Archive_fixture, ContentRegisteredOnceKeepsTheFirstDescriptor) {
    ASSERT_TRUE(
        Content_archive::register_content_once({77, "TEST", 7, &write_content, &read_content, nullptr}));
    EXPECT_TRUE(Content_archive::register_content_once({77, "TEST", 8, nullptr, nullptr, nullptr}));
    EXPECT_EQ(Content_archive::find(77)->version, 7) << "the first one stays";
    EXPECT_FALSE(Content_archive::register_content_once({77, "ELSE", 7, nullptr, nullptr, nullptr}))
        << "another content under the same id";
    EXPECT_FALSE(Content_archive::register_content_once({78, "TEST", 1, nullptr, nullptr, nullptr}))
        << "the same tag under another id";
    EXPECT_EQ(Content_archive::find(78), nullptr);
}

TEST_F(Archive_fixture, ContentsOfUnknownPlugInsSurviveASave) {
    Content_archive::register_content({77, "TEST", 7, &write_content, &read_content, nullptr});
    g_content_value = 9;
    const auto path = dir.file("keep.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded);
    archive.close_document(nullptr);
    Content_archive::unregister_content(77);
    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded);
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded);
    kernel::storage::Archive_image img;
    archive.close_document(nullptr);
    ASSERT_EQ(kernel::storage::read_archive(path, img).status, kernel::storage::Read_status::ok);
    // Contents the kernel itself registers may be saved beside it.
    const auto kept =
        std::ranges::find(img.contents, std::string("TEST"), &kernel::storage::Content_record::tag);
    ASSERT_NE(kept, img.contents.end());
    EXPECT_EQ(kept->data, std::vector<std::uint8_t>{9});
    EXPECT_EQ(std::ranges::count(img.contents, std::string("TEST"), &kernel::storage::Content_record::tag),
              1);
}

TEST_F(Archive_fixture, RepositoryTypesAndItemsLoadUnderTheirOwnOrigin) {
    qType* calendar = qEngine_resources::instance().create_type(0x40080300, "Calendar", 0);
    const int cal_name = calendar->add_property("Name", variant::vt_string);
    qItem* std_cal = qEngine_resources::instance().create_item(thread, calendar);
    std_cal->set_property(thread, cal_name, variant("Standard"));
    const auto repo = dir.file("test.qvr");
    ASSERT_EQ(archive.save_repository(0, repo), qarta_archive::result_loaded) << archive.last_error();
    Kernel_fixture::TearDown();
    SetUp();

    ASSERT_EQ(archive.open_repository(thread, "test.qvr", dir.path), qarta_archive::result_loaded)
        << archive.last_error();
    qType* loaded = qEngine_resources::instance().get_qtype("Calendar");
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->origin(), 0);
    ASSERT_EQ(loaded->GetQAllItemCollection()->GetElementsNo(), 1);
    qItem* cal = loaded->GetQAllItemCollection()->GetAt(0);
    EXPECT_EQ(cal->getQString("Name").str(), "Standard");
    // A project item refers to the repository item; the project file holds only its own items.
    qItem* a = new_activity("A", 1);
    a->set_property(thread, any, variant(cal));
    const auto path = dir.file("uses.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded);
    archive.close_document(nullptr);
    EXPECT_EQ(loaded->GetQAllItemCollection()->GetElementsNo(), 1) << "repository items stay";
    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded);
    qItem* back = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_property(any).GetItem(), cal);
    EXPECT_EQ(archive.open_repository(thread, repo, ""), qarta_archive::result_nothing_to_do);
}

TEST_F(Archive_fixture, ZippedProjectsCarryTheirRepositoriesAndReopen) {
    // A repository with a calendar the project refers to.
    std::string repo;
    ASSERT_NO_FATAL_FAILURE(open_saved_calendar_repository(repo));
    qItem* cal = qEngine_resources::instance().get_qtype("Calendar")->GetQAllItemCollection()->GetAt(0);
    new_activity("Zipped", 3)->set_property(thread, any, variant(cal));

    const auto zip = dir.file("z.qvpzip");
    ASSERT_EQ(archive.save(nullptr, zip), qarta_archive::result_loaded) << archive.last_error();
    std::vector<std::string> written;
    std::string error;
    std::filesystem::create_directory(dir.file("x"));
    ASSERT_TRUE(kernel::storage::extract_zip(zip, dir.file("x"), written, error)) << error;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(std::filesystem::path(written[0]).filename(), "z.qvp");
    EXPECT_EQ(std::filesystem::path(written[1]).filename(), "cal.qvr");

    // Opened on a kernel without the repository: it comes out of the zip.
    archive.close_document(nullptr);
    archive.close_repositories();
    Kernel_fixture::TearDown();
    SetUp();
    const auto cache = dir.file("cache");
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ASSERT_EQ(archive.read(nullptr, zip, ""), qarta_archive::result_loaded) << archive.last_error();
    qType* activity_type = qEngine_resources::instance().get_qtype("Activity");
    ASSERT_EQ(activity_type->GetQAllItemCollection()->GetElementsNo(), 1);
    qItem* back = activity_type->GetQAllItemCollection()->GetAt(0);
    ASSERT_NE(back->get_property(any).GetItem(), nullptr);
    EXPECT_EQ(back->get_property(any).GetItem()->getQString("Name").str(), "Std");
    EXPECT_EQ(archive.read(nullptr, zip, ""), qarta_archive::result_nothing_to_do);
    // Saving without a name writes the zip again.
    back->set_property(thread, name, variant("Changed"));
    ASSERT_EQ(archive.save(nullptr, ""), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    ASSERT_EQ(archive.read(nullptr, zip, ""), qarta_archive::result_loaded) << archive.last_error();
    EXPECT_EQ(qEngine_resources::instance()
                  .get_qtype("Activity")
                  ->GetQAllItemCollection()
                  ->GetAt(0)
                  ->getQString("Name")
                  .str(),
              "Changed");
    archive.close_document(nullptr);
    archive.close_repositories();
    ::unsetenv("XDG_CACHE_HOME");
}

namespace {

// Everything a load could leave behind or change: types with their members, flags and next instance,
// the values of their own items, and the ids of all items.
std::string kernel_state() {
    auto& engine = qEngine_resources::instance();
    std::string out;
    for (qType* t : engine.get_types()) {
        out += t->GetName() + " " + std::to_string(t->get_type_code()) + " members " +
               std::to_string(t->get_members_count()) + " flags " + std::to_string(t->GetTypeFlags()) +
               " next " + std::to_string(t->GetInstanceId()) + " origin " + std::to_string(t->origin()) +
               " own item '" + t->GetTypeQItem()->getQString("Name").str() + "' items";
        qCollection* all = t->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            out += " " + std::to_string(all->GetAt(i)->get_id_lo());
        out += "\n";
    }
    return out + "item ids " + std::to_string(engine.item_count());
}

using kernel::storage::Archive_image;

// Rewrites an archive through a change of its image.
void tamper(const std::string& from, const std::string& to, void (*change)(Archive_image&)) {
    Archive_image image;
    ASSERT_EQ(kernel::storage::read_archive(from, image).status, kernel::storage::Read_status::ok);
    change(image);
    std::string error;
    ASSERT_TRUE(kernel::storage::write_archive(to, image, error)) << error;
}

} // namespace

TEST_F(Archive_fixture, ARefusedProjectLeavesTheKernelAsItWas) {
    // The project extends the type the program defines, so a refused load has to take back that
    // extension too, and the values of the type's own item.
    activity->add_property("Extra", variant::vt_long);
    activity->SetTypeFlag(qType::flag_user_visible);
    activity->GetTypeQItem()->set_property(thread, name, variant("from the file"));
    qItem* a = new_activity("A", 1);
    a->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_name, variant("s"));
    new_activity("B", 2);
    activity->SetInstanceId(40);
    thread->commit_transaction();
    Content_archive::register_content({77, "TEST", 7, &write_content, &read_content, nullptr});
    g_content_value = 3;
    const auto good = dir.file("good.qvp");
    ASSERT_EQ(archive.save(nullptr, good), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);

    struct Case {
        const char* name;
        void (*change)(Archive_image&);
        const char* error;
    } cases[] = {
        {"an item listed twice", [](Archive_image& i) { i.items.push_back(i.items.back()); },
         "is listed twice"},
        {"an item listed twice among far-apart numbers",
         [](Archive_image& i) {
             kernel::storage::Item_record far = i.items.back();
             far.id_lo = 9'000'000;
             i.items.push_back(far);
             i.items.push_back(far);
         },
         "is listed twice"},
        {"a type listed twice", [](Archive_image& i) { i.types.push_back(i.types.front()); },
         "is listed twice"},
        {"the last item damaged", [](Archive_image& i) { i.items.back().properties.resize(3); }, "item:"},
        {"an element that is not there",
         [](Archive_image& i) {
             for (auto& it : i.items)
                 if (it.id_hi == activity_code && it.id_lo == 1) // A: its step's instance number
                     for (std::size_t k = it.properties.size() - 5; k < it.properties.size() - 1; ++k)
                         it.properties[k] = 0x7E;
         },
         "is missing"},
        // A's step names its owner in its row's last twelve bytes: the owner's id, then its member.
        {"an owner that is neither in the file nor in the kernel",
         [](Archive_image& i) {
             for (auto& it : i.items)
                 if (it.id_hi == step_code && it.id_lo != 0)
                     for (std::size_t k = it.properties.size() - 8; k < it.properties.size() - 4; ++k)
                         it.properties[k] = 0x7E;
         },
         "owner of an item is missing"},
        {"an owner's member that is no collection, the owner's row still to come",
         [](Archive_image& i) {
             std::stable_partition(i.items.begin(), i.items.end(),
                                   [](const auto& r) { return r.id_hi == step_code; });
             for (auto& it : i.items)
                 if (it.id_hi == step_code && it.id_lo != 0)
                     std::fill(it.properties.end() - 4, it.properties.end(), 0x7E);
         },
         "owner of an item is missing"},
        {"an owner's member that is no collection, the owner's row read",
         [](Archive_image& i) {
             std::stable_partition(i.items.begin(), i.items.end(),
                                   [](const auto& r) { return r.id_hi != step_code; });
             for (auto& it : i.items)
                 if (it.id_hi == step_code && it.id_lo != 0)
                     std::fill(it.properties.end() - 4, it.properties.end(), 0x7E);
         },
         "owner of an item is missing"},
        {"a content refused",
         [](Archive_image& i) {
             for (auto& c : i.contents)
                 if (c.tag == "TEST")
                     c.data.push_back(1);
         },
         "content TEST"},
    };
    for (const auto& c : cases) {
        Kernel_fixture::TearDown();
        SetUp();
        Content_archive::register_content({77, "TEST", 7, &write_content, &read_content, nullptr});
        activity->GetTypeQItem()->set_property(thread, name, variant("before"));
        thread->commit_transaction();
        const auto bad = dir.file("bad.qvp");
        tamper(good, bad, c.change);
        const std::string before = kernel_state();

        EXPECT_EQ(archive.read(nullptr, bad, dir.path), qarta_archive::result_refused) << c.name;
        EXPECT_NE(archive.last_error().find(c.error), std::string::npos)
            << c.name << ": " << archive.last_error();
        EXPECT_EQ(kernel_state(), before) << c.name;
        EXPECT_EQ(archive.m_nDocumentState & qarta_archive::doc_loaded, 0u) << c.name;

        // The sound original opens afterwards.
        ASSERT_EQ(archive.read(nullptr, good, dir.path), qarta_archive::result_loaded)
            << c.name << ": " << archive.last_error();
        EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), 2) << c.name;
        EXPECT_EQ(activity->GetTypeQItem()->getQString("Name").str(), "from the file") << c.name;
        archive.close_document(nullptr);
    }
}

TEST_F(Archive_fixture, ARefusedZipUnloadsTheRepositoriesItBrought) {
    std::string repo;
    ASSERT_NO_FATAL_FAILURE(open_saved_calendar_repository(repo));
    new_activity("Zipped", 3);
    const auto zip = dir.file("z.qvpzip");
    ASSERT_EQ(archive.save(nullptr, zip), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    archive.close_repositories();

    // The same zip with a project whose item is listed twice.
    std::vector<std::string> written;
    std::string error;
    std::filesystem::create_directory(dir.file("x"));
    ASSERT_TRUE(kernel::storage::extract_zip(zip, dir.file("x"), written, error)) << error;
    tamper(written[0], written[0], [](Archive_image& i) { i.items.push_back(i.items.back()); });
    const auto bad = dir.file("bad.qvpzip");
    ASSERT_TRUE(kernel::storage::write_zip(bad, {{"z.qvp", written[0]}, {"cal.qvr", written[1]}}, error))
        << error;

    Kernel_fixture::TearDown();
    SetUp();
    ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    const std::string before = kernel_state();
    EXPECT_EQ(archive.read(nullptr, bad, ""), qarta_archive::result_refused);
    EXPECT_NE(archive.last_error().find("listed twice"), std::string::npos) << archive.last_error();
    EXPECT_TRUE(archive.repositories().empty());
    EXPECT_EQ(kernel_state(), before);
    EXPECT_EQ(archive.read(nullptr, zip, ""), qarta_archive::result_loaded) << archive.last_error();
    EXPECT_EQ(archive.repositories().size(), 1u);
    archive.close_document(nullptr);
    archive.close_repositories();
    ::unsetenv("XDG_CACHE_HOME");
}

namespace {

// The project as the kernel holds it: every type's items of origin 0 in their order, with their
// values, collections and owners.
std::string dump_project() {
    std::string out;
    auto& engine = qEngine_resources::instance();
    std::vector<qType*> types = engine.get_types();
    std::sort(types.begin(), types.end(),
              [](const qType* a, const qType* b) { return a->get_type_code() < b->get_type_code(); });
    const auto id_of = [](const qItem* item) {
        return std::to_string(item->get_id_hi()) + ":" + std::to_string(item->get_id_lo());
    };
    for (qType* type : types) {
        if (type->origin() != 0)
            continue;
        out += "type " + type->GetName() + " next " + std::to_string(type->GetInstanceId()) + "\n";
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            out += " item " + id_of(item);
            for (int no = 0; no < item->property_slots(); ++no)
                if (!item->get_property(no).IsEmpty())
                    out += " p" + std::to_string(no) + "=" + item->get_property(no).ToString().str();
            for (int no = 0; no < type->get_members_count(); ++no)
                if (type->get_member(no)->kind == member_collection) {
                    qCollection* c = item->get_collection(no);
                    out += " c" + std::to_string(no) + "[";
                    for (int e = 0; e < c->GetElementsNo(); ++e)
                        out += id_of(c->GetAt(e)) + " ";
                    out += "]";
                }
            if (qCollection* owner = item->get_owner_collection(); owner && owner->get_owner())
                out += " owner " + id_of(owner->get_owner()) + "/" + std::to_string(owner->get_member_no());
            out += "\n";
        }
    }
    return out;
}

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A save of the open file writes only the rows of what changed since it was read or saved, in place;
// the file then opens to the same project as one written whole. Edits that would put items out of
// their order, or that touch most of the project, write the whole file instead.
TEST_F(Archive_fixture, ASaveOfTheOpenFileWritesWhatChangedAndOpensAsAWholeSave) {
    struct Edit {
        Kernel_fixture& f;
        qarta_archive& archive;
        std::string folder;
        std::string path; // the file saved last; the edit may save under another name
        qItem* activity(std::uint32_t lo) const {
            return qEngine_resources::instance().get_qitem(activity_code, lo);
        }
        bool save(const std::string& to) {
            path = to;
            return archive.save(nullptr, to) == qarta_archive::result_loaded;
        }
    };
    struct Case {
        const char* what;
        std::function<void(Edit&)> edit;
        bool in_place;
    };
    const Case cases[] = {
        {"change a value",
         [](Edit& e) { e.activity(3)->set_property(e.f.thread, e.f.name, variant("Changed")); }, true},
        {"add an activity with a step",
         [](Edit& e) {
             qItem* a = e.f.new_activity("Added", 77);
             a->get_collection(e.f.steps)
                 ->CreateNewElement(e.f.thread)
                 ->set_property(e.f.thread, e.f.step_name, variant("new step"));
         },
         true},
        {"delete an activity that owns a step",
         [](Edit& e) { qEngine_resources::instance().delete_item(e.f.thread, e.activity(2)); }, true},
        {"list a step in another activity",
         [](Edit& e) {
             qItem* step = e.activity(2)->get_collection(e.f.steps)->GetAt(0);
             e.activity(4)->get_collection(e.f.steps)->add_element(e.f.thread, step);
         },
         true},
        {"undo a change",
         [](Edit& e) {
             e.activity(5)->set_property(e.f.thread, e.f.duration, variant(999L));
             e.f.thread->commit_transaction();
             ASSERT_TRUE(e.f.thread->undo());
         },
         true},
        {"save, then change again",
         [](Edit& e) {
             e.activity(5)->set_property(e.f.thread, e.f.name, variant("First"));
             e.f.thread->commit_transaction();
             ASSERT_TRUE(e.save(e.path));
             e.activity(5)->set_property(e.f.thread, e.f.name, variant("Second"));
             e.f.new_activity("After the save", 3);
         },
         true},
        {"undo a deletion that was saved",
         [](Edit& e) {
             qEngine_resources::instance().delete_item(e.f.thread, e.activity(3));
             e.f.thread->commit_transaction();
             ASSERT_TRUE(e.save(e.path));
             ASSERT_TRUE(e.f.thread->undo());
         },
         false},
        {"delete one, save, then delete its neighbours and change the next",
         [](Edit& e) {
             qEngine_resources::instance().delete_item(e.f.thread, e.activity(20));
             e.f.thread->commit_transaction();
             ASSERT_TRUE(e.save(e.path));
             qEngine_resources::instance().delete_item(e.f.thread, e.activity(19));
             qEngine_resources::instance().delete_item(e.f.thread, e.activity(21));
             e.activity(22)->set_property(e.f.thread, e.f.name, variant("Next"));
             e.activity(1)->set_property(e.f.thread, e.f.name, variant("First"));
             e.activity(40)->set_property(e.f.thread, e.f.name, variant("Last"));
         },
         true},
        {"rename the file, then change",
         [](Edit& e) {
             ASSERT_TRUE(e.save(e.folder + "/renamed.qvp"));
             e.activity(6)->set_property(e.f.thread, e.f.name, variant("Renamed"));
         },
         true},
        {"change most of the project",
         [](Edit& e) {
             for (std::uint32_t lo = 1; lo <= 40; ++lo)
                 e.activity(lo)->set_property(e.f.thread, e.f.duration, variant(static_cast<long>(lo) * 2));
         },
         false},
    };
    for (const Case& c : cases) {
        archive.close_document(nullptr);
        qEngine_resources::instance().unload(0, true);
        Kernel_fixture::TearDown();
        Kernel_fixture::SetUp();
        for (int i = 1; i <= 40; ++i) {
            qItem* a = new_activity(("Activity " + std::to_string(i)).c_str(), i);
            if (i % 2 == 0)
                a->get_collection(steps)->CreateNewElement(thread)->set_property(thread, step_name,
                                                                                 variant("step"));
        }
        thread->commit_transaction();
        const std::string base = dir.file("base.qvp");
        ASSERT_EQ(archive.save(nullptr, base), qarta_archive::result_loaded) << archive.last_error();
        // Opened from the file, as a user does.
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, base, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
        activity = qEngine_resources::instance().get_qtype("Activity");
        step = qEngine_resources::instance().get_qtype("Step");
        Edit edit{*this, archive, dir.path, base};
        c.edit(edit);
        thread->commit_transaction();
        const ino_t before = inode_of(edit.path);
        ASSERT_EQ(archive.save(nullptr, edit.path), qarta_archive::result_loaded)
            << c.what << archive.last_error();
        EXPECT_EQ(inode_of(edit.path) == before, c.in_place) << c.what;
        EXPECT_FALSE(std::filesystem::exists(edit.path + "-journal")) << c.what;
        const std::string whole = dir.file("whole.qvp");
        ASSERT_EQ(archive.save(nullptr, whole, qarta_archive::save_copy), qarta_archive::result_loaded)
            << c.what;
        const std::string in_memory = dump_project();

        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, edit.path, dir.path), qarta_archive::result_loaded)
            << c.what << ": " << archive.last_error();
        const std::string saved = dump_project();
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, whole, dir.path), qarta_archive::result_loaded) << c.what;
        EXPECT_EQ(saved, dump_project()) << c.what;
        EXPECT_EQ(saved, in_memory) << c.what;
    }
}

namespace {

// Another program's hand on a project file, through SQLite as the sqlite3 tool's would be: activity
// `lo`'s row takes the bytes (and the check, where the file keeps one) of that row in `from`.
bool copy_row_from(const std::string& file, const std::string& from, std::uint32_t lo) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    const auto run = [&](const std::string& sql) {
        return ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    sqlite3_stmt* s = nullptr;
    bool checked = false;
    if (ok &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('items') WHERE name='crc'", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        checked = sqlite3_column_int(s, 0) == 1;
    sqlite3_finalize(s);
    const std::string row = " FROM o.items WHERE id_hi=" + std::to_string(Kernel_fixture::activity_code) +
                            " AND id_lo=" + std::to_string(lo) + ")";
    ok = run("ATTACH '" + from + "' AS o") &&
         run("UPDATE items SET properties=(SELECT properties" + row +
             (checked ? ", crc=(SELECT crc" + row : "") + " WHERE id_hi=" +
             std::to_string(Kernel_fixture::activity_code) + " AND id_lo=" + std::to_string(lo));
    ok = ok && sqlite3_changes(db) == 1;
    sqlite3_close(db);
    return ok;
}

std::vector<std::vector<std::uint8_t>> item_bytes_of(const std::string& file) {
    kernel::storage::Archive_image img;
    std::vector<std::vector<std::uint8_t>> out;
    if (kernel::storage::read_archive(file, img).status == kernel::storage::Read_status::ok)
        for (const auto& it : img.items)
            out.push_back(it.properties);
    return out;
}

} // namespace

// A save of the open file updates in place only the very file it opened, as this program last left
// it. Another program that replaced the file by rename, or rewrote one of its rows, leaves a file the
// save writes whole: the project as the program holds it, never a mix of its change and the other
// program's activity 5. When another process holds the replacing file open, the save refuses and
// leaves that file as it is.
TEST_F(Archive_fixture, ASaveIntoAFileAnotherProgramChangedNeverMixesTheTwoProjects) {
    enum How { rewritten, replaced, replaced_by_a_copy, replaced_and_held };
    struct Case {
        const char* what;
        How how;
        int code;
    };
    const Case cases[] = {
        {"one row rewritten with SQLite", rewritten, qarta_archive::result_loaded},
        {"replaced by rename with a copy whose activity 5 is renamed", replaced,
         qarta_archive::result_loaded},
        {"replaced by rename with a plain copy", replaced_by_a_copy, qarta_archive::result_loaded},
        {"replaced by a file another process holds open", replaced_and_held, qarta_archive::result_locked},
    };
    for (const Case& c : cases) {
        archive.close_document(nullptr);
        qEngine_resources::instance().unload(0, true);
        TearDown();
        SetUp();
        for (int i = 1; i <= 40; ++i)
            new_activity(("Activity " + std::to_string(i)).c_str(), i);
        thread->commit_transaction();
        auto& engine = qEngine_resources::instance();
        // The other program's project: the same, with activity 5 renamed.
        const std::string elsewhere = dir.file("elsewhere.qvp");
        engine.get_qitem(activity_code, 5)->set_property(thread, name, variant("Changed elsewhere"));
        thread->commit_transaction();
        ASSERT_EQ(archive.save(nullptr, elsewhere, qarta_archive::save_copy), qarta_archive::result_loaded);
        engine.get_qitem(activity_code, 5)->set_property(thread, name, variant("Activity 5"));
        thread->commit_transaction();
        const std::string base = dir.file("v.qvp");
        ASSERT_EQ(archive.save(nullptr, base), qarta_archive::result_loaded) << archive.last_error();
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, base, dir.path), qarta_archive::result_loaded)
            << archive.last_error();

        const std::string other = dir.file("other.qvp");
        if (c.how == rewritten) {
            ASSERT_TRUE(copy_row_from(base, elsewhere, 5)) << c.what;
        } else {
            std::filesystem::copy_file(base, other, std::filesystem::copy_options::overwrite_existing);
            if (c.how != replaced_by_a_copy) {
                ASSERT_TRUE(copy_row_from(other, elsewhere, 5)) << c.what;
            }
            std::filesystem::rename(other, base);
        }
        const auto theirs = item_bytes_of(base);
        std::optional<Held_elsewhere> held;
        if (c.how == replaced_and_held) {
            held.emplace(base);
            ASSERT_TRUE(held->holding());
        }

        engine.get_qitem(activity_code, 3)->set_property(thread, name, variant("Changed here"));
        thread->commit_transaction();
        const std::string in_memory = dump_project();
        EXPECT_EQ(archive.save(nullptr, base), c.code) << c.what << ": " << archive.last_error();
        held.reset();
        if (c.code != qarta_archive::result_loaded) {
            EXPECT_EQ(item_bytes_of(base), theirs) << c.what << ": the other program's file was written into";
            continue;
        }
        // The file saved is locked as the one opened was: no other process opens it beside this one.
        EXPECT_TRUE(kernel::storage::is_locked_elsewhere(base)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(base + "-journal")) << c.what;
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, base, dir.path), qarta_archive::result_loaded)
            << c.what << ": " << archive.last_error();
        EXPECT_EQ(dump_project(), in_memory) << c.what;
    }
}

// Items whose instance numbers lie far apart read back, and references to them resolve.
TEST_F(Archive_fixture, ItemsOfFarApartNumbersReadBackWithTheirReferences) {
    auto& engine = qEngine_resources::instance();
    qItem* near = new_activity("Near", 1);
    qItem* far = engine.create_item(thread, activity, 7'000'000);
    ASSERT_NE(far, nullptr);
    far->set_property(thread, name, variant("Far"));
    qItem* step_of_far = far->get_collection(steps)->CreateNewElement(thread);
    near->get_collection(steps)->add_element(thread, step_of_far);
    near->set_property(thread, any, variant(far));
    thread->commit_transaction();
    const auto near_lo = near->get_id_lo();
    const auto path = dir.file("far.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded) << archive.last_error();
    qItem* n = engine.get_qitem(activity_code, near_lo);
    qItem* f = engine.get_qitem(activity_code, 7'000'000);
    ASSERT_TRUE(n && f);
    EXPECT_EQ(f->getQString("Name").str(), "Far");
    EXPECT_EQ(n->get_property(any).GetItem(), f);
    ASSERT_EQ(n->get_collection(steps)->GetElementsNo(), 1);
    EXPECT_EQ(n->get_collection(steps)->GetAt(0), f->get_collection(steps)->GetAt(0));
}

// However a file orders its rows, each value, element and owner names the item it named when saved,
// whether that item's row comes before, after or is its own, and each type's collection of all items
// lists its items in the file's order. A value naming an item the file does not hold reads empty.
TEST_F(Archive_fixture, ItemsNamedAheadOfTheirRowsReadBackInTheFilesOrder) {
    auto& engine = qEngine_resources::instance();
    qItem* a = new_activity("A", 1);
    qItem* b = new_activity("B", 2);
    qItem* c = new_activity("C", 3);
    qItem* d = new_activity("D", 4);
    // C and D own two steps each, listed in their owner's order; A lists C's, the other way round.
    // D's come one after the other, C's with D's between them.
    const auto new_step = [&](qItem* owner, const char* text) {
        qItem* made = owner->get_collection(steps)->CreateNewElement(thread);
        made->set_property(thread, step_name, variant(text));
        return made;
    };
    qItem* step_of_c = new_step(c, "c1");
    new_step(d, "d1");
    new_step(d, "d2");
    qItem* c2 = new_step(c, "c2");
    a->get_collection(steps)->add_element(thread, c2);
    a->get_collection(steps)->add_element(thread, step_of_c);
    a->set_property(thread, any, variant(c));         // a row after its own, of its type
    b->set_property(thread, any, variant(b));         // itself
    c->set_property(thread, any, variant(step_of_c)); // of another type
    d->set_property(thread, any, variant(a));         // a row before its own
    thread->commit_transaction();
    const std::uint32_t a_lo = a->get_id_lo(), b_lo = b->get_id_lo(), c_lo = c->get_id_lo(),
                        d_lo = d->get_id_lo(), s_lo = step_of_c->get_id_lo();
    const auto saved = dir.file("ahead.qvp");
    ASSERT_EQ(archive.save(nullptr, saved), qarta_archive::result_loaded) << archive.last_error();
    // Each item with its values, elements in order and owner, whatever the order of the items.
    const auto items_as_held = [] {
        std::vector<std::string> lines;
        std::istringstream in(dump_project());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const auto as_saved = items_as_held();
    archive.close_document(nullptr);

    using Rows = std::vector<kernel::storage::Item_record>;
    struct Case {
        const char* name;
        void (*change)(Archive_image&);
        bool without_a;
    } cases[] = {
        {"as saved", [](Archive_image&) {}, false},
        {"the owned rows before their owners' rows",
         [](Archive_image& i) {
             std::stable_partition(i.items.begin(), i.items.end(),
                                   [](const auto& r) { return r.id_hi == step_code; });
         },
         false},
        {"the owners' rows before the owned rows",
         [](Archive_image& i) {
             std::stable_partition(i.items.begin(), i.items.end(),
                                   [](const auto& r) { return r.id_hi != step_code; });
         },
         false},
        {"the owned rows first, their owners' reversed after them",
         [](Archive_image& i) {
             const auto owners = std::stable_partition(i.items.begin(), i.items.end(),
                                                       [](const auto& r) { return r.id_hi == step_code; });
             std::reverse(owners, i.items.end());
         },
         false},
        {"every row reversed", [](Archive_image& i) { std::reverse(i.items.begin(), i.items.end()); }, false},
        {"each type's rows reversed in place",
         [](Archive_image& i) {
             for (auto from = i.items.begin(); from != i.items.end();) {
                 auto to =
                     std::find_if(from, i.items.end(), [&](const auto& r) { return r.id_hi != from->id_hi; });
                 std::reverse(from, to);
                 from = to;
             }
         },
         false},
        {"the types' rows interleaved",
         [](Archive_image& i) {
             std::stable_sort(i.items.begin(), i.items.end(),
                              [](const auto& x, const auto& y) { return x.id_lo > y.id_lo; });
         },
         false},
        {"the row of an item a later row names left out",
         [](Archive_image& i) {
             Rows& rows = i.items;
             // A is the first activity, named by D.
             const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
                 return r.id_hi == activity_code && r.id_lo != 0;
             });
             rows.erase(it);
             std::reverse(rows.begin(), rows.end());
         },
         true},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        const auto path = dir.file("changed.qvp");
        tamper(saved, path, k.change);
        Archive_image image;
        ASSERT_EQ(kernel::storage::read_archive(path, image).status, kernel::storage::Read_status::ok);

        ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded)
            << k.name << ": " << archive.last_error();
        for (std::uint32_t code : {activity_code, step_code}) {
            std::vector<std::uint32_t> in_file, listed;
            for (const auto& r : image.items)
                if (r.id_hi == code && r.id_lo != 0)
                    in_file.push_back(r.id_lo);
            qCollection* all = engine.get_qtype(code)->GetQAllItemCollection();
            for (int i = 0; i < all->GetElementsNo(); ++i)
                listed.push_back(all->GetAt(i)->get_id_lo());
            EXPECT_EQ(listed, in_file) << k.name << ": type " << code;
        }
        qItem* ra = engine.get_qitem(activity_code, a_lo);
        qItem* rb = engine.get_qitem(activity_code, b_lo);
        qItem* rc = engine.get_qitem(activity_code, c_lo);
        qItem* rd = engine.get_qitem(activity_code, d_lo);
        qItem* rs = engine.get_qitem(step_code, s_lo);
        ASSERT_TRUE(rb && rc && rd && rs) << k.name;
        EXPECT_EQ(ra == nullptr, k.without_a) << k.name;
        EXPECT_EQ(rb->get_property(any).GetItem(), rb) << k.name;
        EXPECT_EQ(rc->get_property(any).GetItem(), rs) << k.name;
        EXPECT_EQ(rs->get_owner_collection(), rc->get_collection(steps)) << k.name;
        EXPECT_EQ(rs->getQString("Name").str(), "c1") << k.name;
        if (k.without_a) {
            EXPECT_EQ(rd->get_property(any).GetType(), variant::vt_empty) << k.name;
        } else {
            EXPECT_EQ(rd->get_property(any).GetItem(), ra) << k.name;
            EXPECT_EQ(ra->get_property(any).GetItem(), rc) << k.name;
            ASSERT_EQ(ra->get_collection(steps)->GetElementsNo(), 2) << k.name;
            EXPECT_EQ(ra->get_collection(steps)->GetAt(1), rs) << k.name;
            EXPECT_EQ(items_as_held(), as_saved) << k.name;
        }
        archive.close_document(nullptr);
    }
}

// A project's item owned by a repository's item is owned by it again when the project is read: the
// owner is the kernel's, found at once, beside the project's own owners whose rows come later.
TEST_F(Archive_fixture, AProjectItemOwnedByARepositoryItemFindsItsOwner) {
    // The repository's own type of owner, so that closing it leaves the project's types as they were.
    constexpr std::uint32_t holder_code = 0x40400230;
    auto& engine = qEngine_resources::instance();
    qType* holder = engine.create_type(holder_code, "Holder", 0);
    const int holder_steps = holder->add_collection("Steps", step_code);
    const std::uint32_t held_lo = engine.create_item(thread, holder)->get_id_lo();
    const auto repo = dir.file("owners.qvr");
    ASSERT_EQ(archive.save_repository(0, repo), qarta_archive::result_loaded) << archive.last_error();
    TearDown();
    SetUp();
    ASSERT_EQ(archive.open_repository(thread, repo, ""), qarta_archive::result_loaded)
        << archive.last_error();
    qItem* held = engine.get_qitem(holder_code, held_lo);
    ASSERT_TRUE(held && held->origin() > 0);
    qItem* own = new_activity("Own", 2);
    qItem* of_held = held->get_collection(holder_steps)->CreateNewElement(thread);
    qItem* of_own = own->get_collection(steps)->CreateNewElement(thread);
    thread->commit_transaction();
    const std::uint32_t own_lo = own->get_id_lo(), of_held_lo = of_held->get_id_lo(),
                        of_own_lo = of_own->get_id_lo();
    const auto path = dir.file("owned.qvp");
    ASSERT_EQ(archive.save(nullptr, path), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    // The steps' rows first, so that the project's own owner's row comes after them.
    tamper(path, path, [](Archive_image& i) {
        std::stable_partition(i.items.begin(), i.items.end(),
                              [](const auto& r) { return r.id_hi == step_code; });
    });
    ASSERT_EQ(archive.read(nullptr, path, dir.path), qarta_archive::result_loaded) << archive.last_error();
    qItem* step_of_held = engine.get_qitem(step_code, of_held_lo);
    qItem* step_of_own = engine.get_qitem(step_code, of_own_lo);
    own = engine.get_qitem(activity_code, own_lo);
    ASSERT_TRUE(step_of_held && step_of_own && own);
    EXPECT_EQ(step_of_held->get_owner_collection(), held->find_collection(holder_steps));
    EXPECT_EQ(step_of_own->get_owner_collection(), own->find_collection(steps));
    ASSERT_NE(own->find_collection(steps), nullptr);
    EXPECT_EQ(own->find_collection(steps)->GetAt(0), step_of_own);
}

// A project whose file lists an item under the id a repository's item holds is refused by name, and
// the repository's item stays as it was.
TEST_F(Archive_fixture, AProjectItemUnderTheIdOfARepositoryItemIsRefused) {
    auto& engine = qEngine_resources::instance();
    std::string repo;
    open_saved_calendar_repository(repo);
    qType* calendar = engine.get_qtype(0x40080300);
    ASSERT_NE(calendar, nullptr);
    ASSERT_EQ(calendar->GetQAllItemCollection()->GetElementsNo(), 1);
    qItem* held = calendar->GetQAllItemCollection()->GetAt(0);
    static std::uint32_t held_lo;
    held_lo = held->get_id_lo();
    new_activity("A", 1);
    thread->commit_transaction();
    const auto good = dir.file("with-calendar.qvp");
    ASSERT_EQ(archive.save(nullptr, good), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    const auto bad = dir.file("taken-id.qvp");
    tamper(good, bad, [](Archive_image& i) {
        // No values, no collections, no owner.
        i.items.push_back({0x40080300, held_lo, std::vector<std::uint8_t>(9, 0)});
    });

    EXPECT_EQ(archive.read(nullptr, bad, dir.path), qarta_archive::result_refused);
    EXPECT_NE(archive.last_error().find("is already in use"), std::string::npos) << archive.last_error();
    EXPECT_EQ(engine.get_qitem(0x40080300, held_lo), held);
    EXPECT_EQ(held->getQString("Name").str(), "Std");
    ASSERT_EQ(archive.read(nullptr, good, dir.path), qarta_archive::result_loaded) << archive.last_error();
    EXPECT_EQ(calendar->GetQAllItemCollection()->GetElementsNo(), 1);
}

// Something planted under the name of the project's save journal before the open: the project is not
// played back from it nor written through it, and the refusal names it; once it is gone the project
// opens as it was saved, and the file a link led to is untouched.
TEST_F(Archive_fixture, ALinkOrOtherFilePlantedAsTheJournalIsRefusedByName) {
    new_activity("Kept", 3);
    const std::string project = dir.file("v.qvp");
    ASSERT_EQ(archive.save(nullptr, project), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    const std::string saved = read_bytes(project);
    const std::string bait = dir.file("bait.txt");
    const std::string journal = project + "-journal";
    struct Case {
        const char* what;
        const char* named; // how the refusal calls it
        std::function<void()> plant;
    } cases[] = {
        {"a link to a file", "a symbolic link",
         [&] { ASSERT_EQ(::symlink(bait.c_str(), journal.c_str()), 0); }},
        {"a link to nowhere", "a symbolic link",
         [&] { ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), journal.c_str()), 0); }},
        {"a link to a device", "a symbolic link",
         [&] { ASSERT_EQ(::symlink("/dev/zero", journal.c_str()), 0); }},
        {"a pipe", "a pipe", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }},
        {"a folder", "a folder", [&] { ASSERT_TRUE(std::filesystem::create_directory(journal)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(bait, std::string(3000, 'b'));
        c.plant();
        archive.close_document(nullptr);
        EXPECT_EQ(archive.read(nullptr, project, dir.path), qarta_archive::result_refused);
        EXPECT_NE(archive.last_error().find(journal), std::string::npos) << archive.last_error();
        EXPECT_NE(archive.last_error().find(c.named), std::string::npos) << archive.last_error();
        EXPECT_EQ(archive.last_error().find("damaged"), std::string::npos) << archive.last_error();
        EXPECT_EQ(read_bytes(bait), std::string(3000, 'b'));
        EXPECT_EQ(read_bytes(project), saved);
        EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
        std::filesystem::remove(journal);
        ASSERT_EQ(archive.read(nullptr, project, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
        EXPECT_EQ(dump_project().find("Kept") != std::string::npos, true);
    }
}

// A project opened through a symbolic link (or a chain of them) is the file the link leads to: the save
// in place writes that file, and the link stays a link to it.
TEST_F(Archive_fixture, AProjectOpenedThroughALinkIsSavedInPlaceIntoTheFileItLeadsTo) {
    std::filesystem::create_directories(dir.file("real"));
    const std::string real = dir.file("real/site.qvp");
    new_activity("Before", 3);
    ASSERT_EQ(archive.save(nullptr, real), qarta_archive::result_loaded) << archive.last_error();
    archive.close_document(nullptr);
    const std::string link = dir.file("site.qvp");
    const std::string link_to_link = dir.file("latest.qvp");
    ASSERT_EQ(::symlink("real/site.qvp", link.c_str()), 0);
    ASSERT_EQ(::symlink("site.qvp", link_to_link.c_str()), 0);
    for (const std::string& opened : {link, link_to_link}) {
        SCOPED_TRACE(opened);
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, opened, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
        EXPECT_EQ(archive.opened_file(), std::filesystem::canonical(real).string());
        qItem* a = qEngine_resources::instance().get_qitem(activity_code, 1);
        ASSERT_TRUE(a);
        const std::string value = "Saved through " + std::filesystem::path(opened).filename().string();
        a->set_property(thread, name, variant(value.c_str()));
        thread->commit_transaction();
        ASSERT_EQ(archive.save(nullptr, ""), qarta_archive::result_loaded) << archive.last_error();
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(std::filesystem::is_symlink(link_to_link));
        archive.close_document(nullptr);
        ASSERT_EQ(archive.read(nullptr, real, dir.path), qarta_archive::result_loaded)
            << archive.last_error();
        EXPECT_NE(dump_project().find(value), std::string::npos);
    }
}
