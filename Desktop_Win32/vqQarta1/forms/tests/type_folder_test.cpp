// Type folders: filing in name order, refusing a duplicate, removing a type with its record, pruning
// records of vanished types, deleting folders with the notice clients expect, the explorer's data and
// menus, reloading after a rename, and folders that survive saving and reopening the project.
#include "forms_fixture.h"

#include "document_test_support.h"

#include "forms/CFormsExplorer.h"
#include "forms/CTypeFolder.h"
#include "forms/CTypeSelectingDlg.h"
#include "forms/type_folder_prompts.h"

#include "desktop/CAddModifyDlg.h"

#include "mfc/afx_app.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/ports/CVQTypeDocPort.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/run_records.h"
#include "win32/input_injection.h"
#include "win32/win32_controls.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <functional>

namespace {

using namespace formstest;
using namespace type_folders;

class Recording_client : public CFitClient {
public:
    int OnRun(long code, long index, CFitFace*, long extra) override {
        runs.emplace_back(code, index);
        const CPostFocusSruct* focus = kernel::run_data<CPostFocusSruct>(extra);
        focus_codes.push_back(focus != nullptr && focus->GetFocusItem() == nullptr &&
                                      focus->GetRereadItemPtrOrId() == nullptr
                                  ? focus->code
                                  : -1);
        last_extra = extra;
        return 1;
    }
    std::vector<std::pair<long, long>> runs;
    // Per notice: the code of the focus record it carried (naming no item), else -1.
    std::vector<long> focus_codes;
    long last_extra = 0;
};

class Quiet_app : public Recording_app {
public:
    // Answers a prompt dialog in the idle time of its modal loop; a dialog nobody answers is cancelled.
    BOOL OnIdle(LONG lCount) override {
        HWND focus = ::GetFocus();
        HWND dialog = focus != nullptr ? ::GetParent(focus) : nullptr;
        if (dialog != nullptr && (answer || ::GetDlgItem(dialog, IDCANCEL) != nullptr)) {
            auto a = std::move(answer);
            answer = nullptr;
            if (a)
                a(dialog);
            ::SendMessageA(dialog, WM_COMMAND, a ? IDOK : IDCANCEL, 0);
        }
        return CWinApp::OnIdle(lCount);
    }
    std::function<void(HWND)> answer;
};

std::vector<std::string> names_of(const CTypeFolder& f) {
    std::vector<std::string> out;
    for (qType* t : f.GetTypes())
        out.push_back(t->GetName());
    return out;
}

std::uint32_t code_of(const char* type) {
    return qEngine_resources::instance().get_qtype(type)->get_type_code();
}

class Type_folders : public Planning_forms {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        // The folder types are the system repository's; a resource's menu holds one operation.
        return {
            {"10_system.qvrs", read_text(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs")},
            {"resource_menu.qvrs",
             "item UserOperation 1\n  Name = \"ResourceRate\"\n  OwnerType = \"Resource\"\n"
             "  OrderNo = 1\n  Level = 0\n  Id = 5000\n  KindKey = 1\n  Caption = \"Rate\"\n"
             "  PreCondition = \"self.Capacity < 5\"\n  Expression = \"self.Capacity = 5\"\nend\n"}};
    }
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<Quiet_app>();
        server = std::make_unique<CTypeFolderServer>(nullptr);
        client.link(server.get(), 0, 0);
    }
    void TearDown() override {
        client.link(nullptr, 0, 0);
        server.reset();
        app.reset();
        Planning_forms::TearDown();
    }
    int records(CTypeFolder* f) { return f->GetItem()->get_collection("TypeItems")->GetElementsNo(); }

    std::unique_ptr<Quiet_app> app;
    std::unique_ptr<CTypeFolderServer> server;
    Recording_client client;
};

TEST_F(Type_folders, TypesAreFiledInNameOrderAndADuplicateIsRefused) {
    CTypeFolder* f = server->AddFolder("Site \"works\"");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetName(), "Site \"works\"") << "the name is a value, never script text";
    for (const char* t : {"Resource", "Activity", "Location"})
        EXPECT_TRUE(f->FileType(code_of(t)));
    EXPECT_EQ(names_of(*f), (std::vector<std::string>{"Activity", "Location", "Resource"}));
    EXPECT_FALSE(f->FileType(code_of("Activity")));
    EXPECT_EQ(app->prompts, std::vector<std::string>{"Type already exists"});
    EXPECT_EQ(records(f), 3);
    EXPECT_FALSE(f->FileType(0x7FFF0001)) << "no such type";
}

TEST_F(Type_folders, RemovingATypeDeletesItsRecordSoItStaysAwayAfterReading) {
    CTypeFolder* f = server->AddFolder("Main");
    for (const char* t : {"Activity", "Resource"})
        f->FileType(code_of(t));
    Recording_client watcher;
    watcher.link(f, 0, 0);
    EXPECT_TRUE(f->RemoveType(0));
    EXPECT_EQ(watcher.runs, (std::vector<std::pair<long, long>>{{notify_removed, 0}}));
    EXPECT_EQ(records(f), 1);
    f->Read();
    EXPECT_EQ(names_of(*f), std::vector<std::string>{"Resource"});
    EXPECT_FALSE(f->RemoveType(5));
    watcher.link(nullptr, 0, 0);
}

TEST_F(Type_folders, RecordsOfVanishedTypesArePrunedWhileReading) {
    CTypeFolder* f = server->AddFolder("Main");
    f->FileType(code_of("Link"));
    qCollection* items = f->GetItem()->get_collection("TypeItems");
    for (long gone : {0x7FFF0002L, 0x7FFF0003L})
        items->CreateNewElement(thread)->SetProperty(thread, "TypeId", variant(gone));
    thread->commit_transaction();
    ASSERT_EQ(records(f), 3);
    f->Read();
    EXPECT_EQ(names_of(*f), std::vector<std::string>{"Link"});
    EXPECT_EQ(records(f), 1);
}

TEST_F(Type_folders, DeletingAFolderTellsClientsItsElementIndex) {
    server->AddFolder("One");
    CTypeFolder* two = server->AddFolder("Two");
    two->FileType(code_of("Activity"));
    qCollection* all = qEngine_resources::instance().get_qtype(folder_type)->GetQAllItemCollection();
    const int folders = all->GetElementsNo();
    client.runs.clear();
    ASSERT_TRUE(server->DeleteFolder(1));
    // "All Types" is element 0, so the second folder was element 2.
    EXPECT_EQ(client.runs, (std::vector<std::pair<long, long>>{{notify_removed, 2}}));
    EXPECT_EQ(server->GetFolderCount(), 1);
    EXPECT_EQ(all->GetElementsNo(), folders - 1) << "the folder's item goes";
    EXPECT_FALSE(server->DeleteFolder(3));
}

TEST_F(Type_folders, ExplorerDataNumbersAllTypesFirst) {
    CTypeFolder* f = server->AddFolder("Main");
    f->FileType(code_of("Resource"));
    struct Case {
        long id;
        int element;
        int handled;
        const char* text;
    } const cases[] = {
        {data_text, 0, 1, "All Types"}, {data_text, 1, 1, "Main"}, {data_icon, 1, 1, "9"},
        {data_text, 2, 0, ""},          {170020, 1, 0, ""},
    };
    EXPECT_EQ(server->GetPropertiesCount(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        variant v;
        EXPECT_EQ(server->GetElementData(v, c.id, c.element), c.handled);
        if (c.handled) {
            EXPECT_EQ(v.ToString().str(), c.text);
        }
    }
    variant v;
    EXPECT_EQ(f->GetElementData(v, data_text, 0), 1);
    EXPECT_EQ(v.ToString().str(), "Resource");
    // Through the binding's data calls: nothing by name (1, the result untouched, the arguments let go),
    // nothing written by id (0), the element's data read by id.
    for (CFitServer* entry : {static_cast<CFitServer*>(server.get()), static_cast<CFitServer*>(f)}) {
        variant_array args;
        args.Add(variant(1L));
        variant untouched(7L);
        const int got = entry == f ? f->GetVData(untouched, "Name", &args, 0, nullptr, nullptr, 0)
                                   : server->GetVData(untouched, "Name", &args, 1, nullptr, nullptr, 0);
        EXPECT_EQ(got, 1);
        EXPECT_EQ(untouched.ToLong(), 7);
        EXPECT_EQ(args.GetElementsNo(), 0);
        args.Add(variant(1L));
        EXPECT_EQ(entry == f ? f->SetVData(variant(2L), "Name", &args, 0, nullptr)
                             : server->SetVData(variant(2L), "Name", &args, 1, nullptr),
                  1);
        EXPECT_EQ(args.GetElementsNo(), 0);
        EXPECT_EQ(entry == f ? f->SetVData(variant(2L), data_text, nullptr, 0, nullptr)
                             : server->SetVData(variant(2L), data_text, nullptr, 1, nullptr),
                  0);
    }
    variant text;
    EXPECT_EQ(server->GetVData(text, data_text, nullptr, 1, nullptr, nullptr, 0), 1);
    EXPECT_EQ(text.ToString().str(), "Main");
    EXPECT_EQ(f->GetVData(text, data_text, nullptr, 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(text.ToString().str(), "Resource");
    // The elements as objects: "All Types" of kind 260, a folder as itself, a type by its code.
    long kind = 0;
    variant object;
    EXPECT_EQ(server->GetProperty(0, object, kind, 0, nullptr), 0);
    EXPECT_EQ(kind, kind_port);
    EXPECT_EQ(server->GetProperty(1, object, kind, 0, nullptr), 1);
    EXPECT_EQ(kind, kind_entry);
    EXPECT_EQ(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(object.ToLong())), f);
    variant type;
    kind = 0;
    EXPECT_EQ(f->GetProperty(0, type, kind, 0, nullptr), 0);
    EXPECT_EQ(kind, kind_entry);
    EXPECT_EQ(static_cast<std::uint32_t>(type.ToLong()), code_of("Resource"));
    // The icon class goes into the result under the variant's rules: an empty result becomes a whole
    // number, a number keeps its type, a text cannot take it (error 50).
    variant icon;
    EXPECT_EQ(f->GetElementData(icon, data_icon, 0), 1);
    EXPECT_EQ(icon.GetType(), variant::vt_long);
    EXPECT_EQ(icon.ToLong(), 3);
    EXPECT_EQ(server->GetElementData(icon, data_icon, 0), 1);
    EXPECT_EQ(icon.ToLong(), 9);
    EXPECT_ANY_THROW(f->GetElementData(v, data_icon, 0)) << "the text result holds " << v.ToString().str();
    vq_string label;
    void* out = &label;
    EXPECT_EQ(server->OnServerCall(request_label, 1, nullptr, &out), 1);
    EXPECT_EQ(label.str(), "Main");
}

// A filed type answers the second column and the icon modifier itself: the number of its items and
// where it comes from; what is written to the second column goes to the type, which takes no count.
TEST_F(Type_folders, AFiledTypeAnswersItsOwnDataAndIconModifier) {
    CTypeFolder* f = server->AddFolder("Main");
    f->FileType(code_of("Resource"));
    qType* resource = qEngine_resources::instance().get_qtype("Resource");
    for (int i = 0; i < 2; ++i)
        qEngine_resources::instance().create_item(thread, resource);
    const long items = resource->GetQAllItemCollection()->GetElementsNo();
    ASSERT_GE(items, 2);
    struct Case {
        CFitServer* entry;
        long id;
        int element;
        int handled;
        long value;
    } const cases[] = {
        {f, data_second_column, 0, 1, items},
        {f, data_icon_modifier, 0, 1, qType::icon_mod_repository},
        {f, data_second_column, 1, 0, 0}, // no second type
        {server.get(), data_second_column, 1, 0, 0},
        {server.get(), data_icon_modifier, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " of element " + std::to_string(c.element));
        variant v;
        const int got = c.entry == f ? f->GetVData(v, c.id, nullptr, c.element, nullptr, nullptr, 0)
                                     : server->GetVData(v, c.id, nullptr, c.element, nullptr, nullptr, 0);
        EXPECT_EQ(got, c.handled);
        if (c.handled) {
            EXPECT_EQ(v.GetType(), variant::vt_long);
            EXPECT_EQ(v.ToLong(), c.value);
        }
    }
    EXPECT_EQ(f->SetVData(variant(99L), data_second_column, nullptr, 0, nullptr), 1);
    EXPECT_EQ(f->SetVData(variant(99L), data_text, nullptr, 0, nullptr), 0);
    EXPECT_EQ(server->SetVData(variant(99L), data_second_column, nullptr, 1, nullptr), 0);
    variant count;
    EXPECT_EQ(f->GetElementData(count, data_second_column, 0), 1);
    EXPECT_EQ(count.ToLong(), items) << "a count is not set";
    EXPECT_EQ(resource->GetIconMod(qType::icon_mod_database), 0);
}

// "All Types" is the document's port over its user types, the types the type selection offers; the
// menu of a type, in a folder or in the port, holds the operations of its type item.
TEST_F(Type_folders, AllTypesIsTheDocumentsTypePortAndATypesMenuHoldsItsOperations) {
    CVQSuperDoc document;
    CTypeFolderServer in_project(&document);
    CVQTypeDocPort* port = document.GetTypeDocPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(document.GetTypeDocPort(), port) << "one port, kept with the document";
    long kind = 0;
    variant object;
    EXPECT_EQ(in_project.GetProperty(0, object, kind, 0, nullptr), 0);
    EXPECT_EQ(kind, kind_port);
    EXPECT_EQ(CFitFace::from_fit_handle(static_cast<kernel::handle_t>(object.ToLong())), port);

    std::vector<std::string> rows;
    for (Doc_item* row = port->ReadFirst(); row != nullptr; row = port->ReadNext(row))
        rows.push_back(CVQTypeDocPort::TypeOf(row)->GetName());
    std::vector<std::string> offered;
    for (const auto& [name, code] : CTypeSelectingDlg::UserTypes())
        offered.push_back(name);
    EXPECT_EQ(rows, offered);
    EXPECT_EQ(port->GetPropertiesCount(), static_cast<int>(rows.size()) + 1);
    const auto resource_at = std::find(rows.begin(), rows.end(), "Resource");
    ASSERT_NE(resource_at, rows.end());
    const int resource_element = static_cast<int>(resource_at - rows.begin()) + 1;
    EXPECT_EQ(port->GetItemPosition(port->GetItemAtPosition(resource_element - 1)), resource_element - 1);
    vq_string label;
    void* out = &label;
    EXPECT_EQ(port->CallServer(CVQTypeDocPort::request_label, resource_element, nullptr, &out, 0, 0, 0), 1);
    EXPECT_EQ(label.str(), "Resource");

    qItem* resource_item = qEngine_resources::instance().get_qtype("Resource")->GetTypeQItem();
    resource_item->setQLong("Capacity", 1);
    const auto menu_of = [&](auto&& call) {
        HMENU menu = ::CreatePopupMenu();
        Menu_record record{0, menu};
        const int answer = call(&record);
        std::vector<std::string> texts = menu_texts(menu);
        ::DestroyMenu(menu);
        return std::make_pair(answer, texts);
    };
    const auto through_server = [&](int element, unsigned long code, long id) {
        return menu_of([&](Menu_record* record) {
            void* cell = &element;
            return in_project.OnServerCall(code, id, record, &cell);
        });
    };
    const auto through_port = [&](int element, unsigned long code, long id) {
        return menu_of([&](Menu_record* record) {
            const int asked = element;
            void* cell = &element;
            const int answer = port->CallServer(static_cast<long>(code), id, record, &cell, 0, 0, 0);
            EXPECT_EQ(element, asked > 0 ? -1 : asked) << "a type's request is the type's own";
            return answer;
        });
    };
    // The port's own node, asked through the folders' element 0, offers nothing.
    EXPECT_EQ(through_server(0, request_fill_menu, 1), std::make_pair(1, std::vector<std::string>{}));
    EXPECT_EQ(through_port(resource_element, request_fill_menu, 1),
              std::make_pair(1, std::vector<std::string>{"Rate"}));
    EXPECT_EQ(through_port(resource_element, request_command, Operations_menu::first_command).first, 1);
    EXPECT_EQ(resource_item->getQLong("Capacity"), 5) << "the operation ran on the type item";
    EXPECT_EQ(through_port(resource_element, request_fill_menu, 1),
              std::make_pair(0, std::vector<std::string>{}))
        << "an operation not available there is not offered";

    // In a folder the type's menu comes first, then the folder's entry.
    resource_item->setQLong("Capacity", 1);
    CTypeFolder* folder = in_project.AddFolder("Main");
    ASSERT_TRUE(folder->FileType(code_of("Resource")));
    const auto in_folder = [&](unsigned long code, long id) {
        return menu_of([&](Menu_record* record) {
            int element = 0;
            void* cell = &element;
            return folder->OnServerCall(code, id, record, &cell);
        });
    };
    EXPECT_EQ(in_folder(request_fill_menu, 1),
              std::make_pair(1, std::vector<std::string>{"Rate", "-", "Remove Type From Folder"}));
    EXPECT_EQ(in_folder(request_command, Operations_menu::first_command).first, 1);
    EXPECT_EQ(resource_item->getQLong("Capacity"), 5);
    EXPECT_EQ(in_folder(request_command, Operations_menu::first_command).first, 0)
        << "a command the last menu did not offer runs nothing";
    EXPECT_EQ(in_folder(request_fill_menu, 2).first, 1) << "another fill asks for nothing";
}

// A change notice carries a focus record that asks the views to read their rows again (code 177, no
// item), kept for the notice only; a removal carries none.
TEST_F(Type_folders, AChangeNoticeCarriesTheRequestToReadTheRowsAgain) {
    CTypeFolder* f = server->AddFolder("Main");
    Recording_client watcher;
    watcher.link(f, 0, 0);
    f->FileType(code_of("Resource"));
    f->RemoveType(0);
    EXPECT_EQ(watcher.runs, (std::vector<std::pair<long, long>>{{notify_changed, 0}, {notify_removed, 0}}));
    EXPECT_EQ(watcher.focus_codes, (std::vector<long>{CPostFocusSruct::code_refresh_at, -1}));
    EXPECT_EQ(client.focus_codes, (std::vector<long>{CPostFocusSruct::code_refresh_at}))
        << "the folder added";
    EXPECT_EQ(kernel::find_run_record(client.last_extra), nullptr) << "the record went with its notice";
    EXPECT_EQ(kernel::find_run_record(0x12345), nullptr);
    watcher.link(nullptr, 0, 0);
}

TEST_F(Type_folders, MenusOfferAndCarryOutTheCommands) {
    std::vector<std::string> asked;
    server->SetPrompts({[&](const std::string& label, std::string& text) {
                            asked.push_back(label);
                            text = "Bridges";
                            return true;
                        },
                        [](std::uint32_t& type) {
                            type = code_of("Activity");
                            return true;
                        }});
    const auto call = [&](int element, unsigned long code, long id) {
        HMENU menu = ::CreatePopupMenu();
        Menu_record record{0, menu};
        void* cell = &element;
        server->OnServerCall(code, id, &record, &cell);
        auto texts = menu_texts(menu);
        ::DestroyMenu(menu);
        return texts;
    };
    EXPECT_EQ(call(-1, request_fill_menu, 1), std::vector<std::string>{"Add Folder"});
    call(-1, request_command, cmd_add_folder);
    ASSERT_EQ(server->GetFolderCount(), 1);
    EXPECT_EQ(server->GetFolder(0)->GetName(), "Bridges");
    // "New Type" comes first by the project's type word: without 0x400, or with 0x400 and 0x200.
    const struct {
        std::uint32_t word;
        bool new_type;
    } words[] = {{0, true}, {0x400, false}, {0x600, true}, {0x200, true}};
    const std::uint32_t kept_word = qarta_archive::instance().m_nDocumentType;
    for (const auto& w : words) {
        SCOPED_TRACE(w.word);
        qarta_archive::instance().m_nDocumentType = w.word;
        std::vector<std::string> expected{"Add Type", "-", "Change Folder Name", "Delete Folder"};
        if (w.new_type)
            expected.insert(expected.begin(), {"New Type", "-"});
        EXPECT_EQ(call(1, request_fill_menu, 1), expected);
    }
    qarta_archive::instance().m_nDocumentType = kept_word;
    call(1, request_command, cmd_new_type);
    EXPECT_EQ(names_of(*server->GetFolder(0)), std::vector<std::string>{}) << "New Type files nothing";
    call(1, request_command, cmd_add_type);
    EXPECT_EQ(names_of(*server->GetFolder(0)), std::vector<std::string>{"Activity"});

    // A type inside the folder: its own entries, then the removal.
    CTypeFolder* f = server->GetFolder(0);
    const auto type_call = [&](int element, unsigned long code, long id) {
        HMENU menu = ::CreatePopupMenu();
        Menu_record record{0, menu};
        void* cell = &element;
        f->OnServerCall(code, id, &record, &cell);
        auto texts = menu_texts(menu);
        ::DestroyMenu(menu);
        return texts;
    };
    EXPECT_EQ(type_call(0, request_fill_menu, 1), (std::vector<std::string>{"-", "Remove Type From Folder"}));
    type_call(0, request_command | 1, cmd_remove_type);
    EXPECT_TRUE(f->GetTypes().empty());
    EXPECT_EQ(records(f), 0);

    call(1, request_command, cmd_delete_folder);
    EXPECT_EQ(server->GetFolderCount(), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"Type Name"});
}

// An entry evaluates as the explorer asks: its text, its icon class, or the text run in the project
// (the clients told after with 0x4000); without a project nothing runs.
TEST_F(Type_folders, EntriesEvaluateByTheFlagsInTheirProject) {
    CTypeFolder* folder = server->AddFolder("Bridges");
    ASSERT_NE(folder, nullptr);
    Recording_client folder_client;
    folder_client.link(folder, 0, 0);
    CVQSuperDoc doc;
    CTypeFolderServer in_project(&doc);
    Recording_client project_client;
    project_client.link(&in_project, 0, 0);
    const struct {
        const char* what;
        CFitServer* entry;
        long flags;
        const char* result;     // as text
        Recording_client* told; // the client that hears 0x10000011, or none
    } cases[] = {
        {"the text", server.get(), 0x10000, "2 + 3", nullptr},
        {"the server's icon class", server.get(), 0x2000, "9", nullptr},
        {"the folder's icon class", folder, 0x2000, "3", nullptr},
        {"no project: nothing runs", folder, 0, "", nullptr},
        {"run in the project", &in_project, 0, "5", nullptr},
        {"run, then the clients told", &in_project, 0x4000, "5", &project_client},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Recording_client* r : {&client, &folder_client, &project_client})
            r->runs.clear();
        variant result;
        EXPECT_EQ(c.entry->Evaluate(result, "2 + 3", "", c.flags), 1);
        EXPECT_EQ(result.ToString(), std::string(c.result));
        for (Recording_client* r : {&client, &folder_client, &project_client}) {
            const bool told =
                std::count(r->runs.begin(), r->runs.end(), std::make_pair(long{notify_evaluated}, 0L)) > 0;
            EXPECT_EQ(told, r == c.told);
        }
    }
    project_client.link(nullptr, 0, 0);
    folder_client.link(nullptr, 0, 0);
}

TEST_F(Type_folders, ARenamedTypeIsSortedAgainOnlyAtTheRefresh) {
    CTypeFolder* holding = server->AddFolder("Holding");
    CTypeFolder* other = server->AddFolder("Other");
    holding->FileType(code_of("Activity"));
    holding->FileType(code_of("Location"));
    other->FileType(code_of("Link"));
    Recording_client watcher;
    watcher.link(other, 0, 0);
    server->OnTypeRenamed(qEngine_resources::instance().get_qtype("Activity"));
    EXPECT_TRUE(holding->IsReloadPending());
    EXPECT_FALSE(other->IsReloadPending());
    EXPECT_EQ(watcher.runs.size(), 1u) << "every folder tells its clients";
    server->OnShuttingDown(-1);
    EXPECT_TRUE(holding->IsReloadPending());
    server->OnShuttingDown(-2);
    EXPECT_FALSE(holding->IsReloadPending());
    EXPECT_EQ(names_of(*holding), (std::vector<std::string>{"Activity", "Location"}));

    // A destroyed type leaves every folder that holds it.
    watcher.runs.clear();
    server->OnTypeDestroyed(qEngine_resources::instance().get_qtype("Link"));
    EXPECT_TRUE(other->GetTypes().empty());
    EXPECT_EQ(watcher.runs, (std::vector<std::pair<long, long>>{{notify_removed, 0}}));
    EXPECT_EQ(holding->GetPropertiesCount(), 2);
    watcher.link(nullptr, 0, 0);
}

TEST_F(Type_folders, FoldersFollowTheKernelsRenamedAndUnloadedTypes) {
    auto& engine = qEngine_resources::instance();
    int changes = 0;
    server->AddTypesChangedListener([&] { ++changes; });
    CTypeFolder* folder = server->AddFolder("Site");
    qType* crane = engine.create_type(0x40480777, "Crane", 9); // from a repository unloaded below
    ASSERT_NE(crane, nullptr);
    ASSERT_TRUE(folder->FileType(code_of("Resource")));
    ASSERT_TRUE(folder->FileType(code_of("Activity")));
    ASSERT_TRUE(folder->FileType(0x40480777));
    EXPECT_EQ(names_of(*folder), (std::vector<std::string>{"Activity", "Crane", "Resource"}));

    // A renamed type is sorted again at the next refresh.
    ASSERT_TRUE(engine.rename_type(engine.get_qtype("Activity"), "Task"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(folder->IsReloadPending());
    server->OnShuttingDown(-2);
    EXPECT_EQ(names_of(*folder), (std::vector<std::string>{"Crane", "Resource", "Task"}));

    // A type that goes with its repository leaves the folder; its record stays for when it comes back.
    client.runs.clear();
    Recording_client watcher;
    watcher.link(folder, 0, 0);
    engine.unload(9);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(names_of(*folder), (std::vector<std::string>{"Resource", "Task"}));
    EXPECT_EQ(watcher.runs, (std::vector<std::pair<long, long>>{{notify_removed, 0}}));
    EXPECT_EQ(records(folder), 3);
    watcher.link(nullptr, 0, 0);
    ASSERT_NE(engine.create_type(0x40480777, "Crane", 9), nullptr);
    server->LoadFolders();
    ASSERT_EQ(server->GetFolderCount(), 1);
    EXPECT_EQ(names_of(*server->GetFolder(0)), (std::vector<std::string>{"Crane", "Resource", "Task"}));
    ASSERT_TRUE(engine.rename_type(engine.get_qtype("Task"), "Activity"));
}

// The project's explorer lists the folders after its pages and offers their commands on the entries.
class Folders_in_explorer : public Type_folders {
public:
    void SetUp() override {
        Type_folders::SetUp();
        make_host_wnd(720, 420);
        explorer = std::make_unique<CFormsExplorer>(nullptr);
        ASSERT_TRUE(explorer->Create(CWnd::FromHandle(host), RECT{0, 0, 720, 420}, 5));
        CTypeFolder* bridges = server->AddFolder("Bridges");
        ASSERT_NE(bridges, nullptr);
        bridges->FileType(code_of("Resource"));
        explorer->SetProject(project);
        pages = explorer->GetPageCount();
        explorer->GetTypeFolders().SetPrompts({[](const std::string&, std::string& text) {
                                                   text = "Tunnels";
                                                   return true;
                                               },
                                               [](std::uint32_t& type) {
                                                   type = code_of("Activity");
                                                   return true;
                                               }});
    }
    void TearDown() override {
        explorer.reset();
        Type_folders::TearDown();
    }
    std::vector<std::string> folder_entries() const {
        const auto texts = explorer->GetTreeTexts();
        return {texts.begin() + pages, texts.end()};
    }
    std::unique_ptr<CFormsExplorer> explorer;
    int pages = 0;
};

TEST_F(Folders_in_explorer, TheTreeListsTheFoldersAndEachEntryOffersItsCommands) {
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"Type Folders", "    All Types", "    Bridges", "        Resource"}));
    EXPECT_EQ(explorer->GetTree().GetCount(), pages + 4);
    const struct {
        int entry;
        std::vector<std::string> menu;
    } cases[] = {
        {pages, {"Add Folder"}},
        {pages + 1, {}}, // "All Types" is the type port's
        {pages + 2, {"New Type", "-", "Add Type", "-", "Change Folder Name", "Delete Folder"}},
        {pages + 3, {"Rate", "-", "Remove Type From Folder"}}, // the type's own menu first
        {0, {}},                                               // a page
        {pages + 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        HMENU menu = ::CreatePopupMenu();
        EXPECT_EQ(explorer->FillEntryMenu(c.entry, menu), !c.menu.empty());
        EXPECT_EQ(menu_texts(menu), c.menu);
        ::DestroyMenu(menu);
    }

    // Each command shows at once in the tree.
    ASSERT_TRUE(explorer->RunEntryCommand(pages + 2, cmd_add_type));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"Type Folders", "    All Types", "    Bridges",
                                                          "        Activity", "        Resource"}));
    ASSERT_TRUE(explorer->RunEntryCommand(pages + 4, cmd_remove_type));
    ASSERT_TRUE(explorer->RunEntryCommand(pages + 2, cmd_rename_folder));
    ASSERT_TRUE(explorer->RunEntryCommand(pages, cmd_add_folder));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"Type Folders", "    All Types", "    Tunnels",
                                                          "        Activity", "    Tunnels"}));
    ASSERT_TRUE(explorer->RunEntryCommand(pages + 2, cmd_delete_folder));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"Type Folders", "    All Types", "    Tunnels"}));
    EXPECT_EQ(explorer->GetTree().GetCount(), pages + 3);

    // Choosing a folder's entry leaves the page shown.
    CDynPropertyPage* shown = explorer->GetActivePage();
    explorer->GetTree().SetCurSel(pages + 2);
    explorer->SendMessage(WM_COMMAND, MAKEWPARAM(CFormsExplorer::IDC_PAGE_TREE, LBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(explorer->GetTree().GetSafeHwnd()));
    EXPECT_EQ(explorer->GetActivePage(), shown);
}

TEST_F(Folders_in_explorer, ARenamedTypeShowsUnderItsNewNameOnceTheExplorerHadItsTurn) {
    auto& engine = qEngine_resources::instance();
    ASSERT_TRUE(engine.rename_type(engine.get_qtype("Resource"), "Machine"));
    CListBox& tree = explorer->GetTree();
    const auto last_line = [&] {
        CString text;
        tree.GetText(tree.GetCount() - 1, text);
        return std::string(static_cast<const char*>(text));
    };
    EXPECT_EQ(last_line(), "        Resource") << "the tree is not filled in the middle of the change";
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_EQ(last_line(), "        Machine");
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"Type Folders", "    All Types", "    Bridges", "        Machine"}));
    ASSERT_TRUE(engine.rename_type(engine.get_qtype("Machine"), "Resource"));
}

// A change made to the folders other than through the explorer's own commands (another window of the
// project, a caller of the server) reaches its tree through the folders' notices.
TEST_F(Folders_in_explorer, TheTreeFollowsChangesMadeElsewhereOnceTheNoticesAreOver) {
    CTypeFolderServer& folders = explorer->GetTypeFolders();
    ASSERT_NE(folders.AddFolder("Tunnels"), nullptr);
    EXPECT_EQ(explorer->GetTree().GetCount(), pages + 4) << "not in the middle of the notice";
    win32::pump_messages();
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"Type Folders", "    All Types", "    Bridges",
                                                          "        Resource", "    Tunnels"}));
    ASSERT_TRUE(folders.GetFolder(1)->FileType(code_of("Activity")));
    ASSERT_TRUE(folders.GetFolder(0)->RemoveType(0));
    win32::pump_messages();
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"Type Folders", "    All Types", "    Bridges",
                                                          "    Tunnels", "        Activity"}));
    ASSERT_TRUE(folders.DeleteFolder(0));
    win32::pump_messages();
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"Type Folders", "    All Types", "    Tunnels", "        Activity"}));
}

TEST_F(Folders_in_explorer, ARightClickOnAnEntryOpensItsMenu) {
    HWND tree = explorer->GetTree().GetSafeHwnd();
    RECT r{};
    ASSERT_NE(::SendMessageA(tree, LB_GETITEMRECT, static_cast<WPARAM>(pages), reinterpret_cast<LPARAM>(&r)),
              LB_ERR);
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The menu's first command, "Add Folder", is chosen from the keyboard.
    for (UINT key : {VK_DOWN, VK_RETURN}) {
        win32::inject_key(key, true);
        win32::inject_key(key, false);
    }
    ::SendMessageA(tree, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(explorer->GetTree().GetCurSel(), pages);
    ASSERT_EQ(explorer->GetTypeFolders().GetFolderCount(), 2);
    EXPECT_EQ(explorer->GetTypeFolders().GetFolder(1)->GetName(), "Tunnels");
    EXPECT_EQ(folder_entries().back(), "    Tunnels");
}

class Type_folders_in_project : public Document_fixture {};

TEST_F(Type_folders_in_project, FoldersSurviveSavingAndReopening) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    {
        CTypeFolderServer server(doc);
        CTypeFolder* structures = server.AddFolder("Structures");
        ASSERT_NE(structures, nullptr) << "the repository defines the folder types";
        structures->FileType(code_of("Resource"));
        structures->FileType(code_of("Activity"));
        structures->FileType(code_of("Link"));
        structures->RemoveType(2); // Resource
        server.AddFolder("Empty");
    }
    const std::string file = path("projects/folders.qvp");
    ASSERT_TRUE(doc->DoSave(file.c_str())) << doc->GetLastErrorText();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << doc->GetLastErrorText();

    CTypeFolderServer server(doc);
    server.LoadFolders();
    ASSERT_EQ(server.GetFolderCount(), 2);
    std::vector<std::string> folders;
    for (int i = 0; i < server.GetFolderCount(); ++i)
        folders.push_back(server.GetFolder(i)->GetName());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Empty", "Structures"}));
    const CTypeFolder* structures =
        server.GetFolder(0)->GetName() == "Structures" ? server.GetFolder(0) : server.GetFolder(1);
    EXPECT_EQ(names_of(*structures), (std::vector<std::string>{"Activity", "Link"}));
    EXPECT_EQ(server.FindFolder(const_cast<CTypeFolder*>(structures)->GetObjectId()), structures);
}

TEST_F(Type_folders, TheCommandsAskForANameAndATypeInTheirDialogs) {
    Menu_record record{0, nullptr};
    const auto command = [&](CFitServer& target, int element, long id) {
        HMENU menu = ::CreatePopupMenu();
        record.menu = menu;
        void* cell = &element;
        if (auto* s = dynamic_cast<CTypeFolderServer*>(&target))
            s->OnServerCall(request_command, id, &record, &cell);
        else
            static_cast<CTypeFolder&>(target).OnServerCall(request_command, id, &record, &cell);
        ::DestroyMenu(menu);
    };
    app->answer = [](HWND dialog) {
        char label[32] = {};
        ::GetDlgItemTextA(dialog, CAddModifyDlg::label_id, label, sizeof label);
        EXPECT_STREQ(label, "Type Name");
        ::SetDlgItemTextA(dialog, CAddModifyDlg::text_id, "Bridges");
    };
    command(*server, -1, cmd_add_folder);
    ASSERT_EQ(server->GetFolderCount(), 1);
    EXPECT_EQ(server->GetFolder(0)->GetName(), "Bridges");

    // The type comes from the project's types in the type selection dialog.
    CVQSuperDoc document;
    server->SetPrompts(dialog_prompts(&document));
    app->answer = [](HWND dialog) {
        HWND list = ::GetDlgItem(dialog, CTypeSelectingDlg::list_id);
        const auto line = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>("Activity"));
        ASSERT_GE(line, 0);
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    };
    command(*server->GetFolder(0), -1, cmd_add_type);
    EXPECT_EQ(names_of(*server->GetFolder(0)), std::vector<std::string>{"Activity"});

    // Cancelled, or answered with nothing, a prompt changes nothing.
    command(*server->GetFolder(0), -1, cmd_rename_folder);
    app->answer = [](HWND dialog) { ::SetDlgItemTextA(dialog, CAddModifyDlg::text_id, ""); };
    command(*server->GetFolder(0), -1, cmd_rename_folder);
    EXPECT_EQ(server->GetFolder(0)->GetName(), "Bridges");
}

} // namespace
