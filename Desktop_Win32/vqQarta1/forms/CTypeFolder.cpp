#include "forms/CTypeFolder.h"

#include "forms/type_folder_prompts.h"

#include "mfc/afx_app.h"
#include "vqcore/string_collate.h"
#include "vqcore/variant.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTypeDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/run_records.h"
#include "win32/win32_menus.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace type_folders;

namespace {

constexpr const char* all_types_text = "All Types";

qThread* current_thread() {
    return Qarta_server::get_current_calling_thread();
}

// Changes made outside a script are committed at once, so they reach the next save.
void commit() {
    if (qThread* thread = current_thread(); thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction();
}

qType* type_by_code(std::uint32_t code) {
    return code != 0 ? qEngine_resources::instance().get_qtype(code) : nullptr;
}

std::uint32_t type_id_of(qItem* record) {
    variant v;
    if (record == nullptr || !record->GetProperty(current_thread(), "TypeId", v))
        return 0;
    if (v.GetType() == variant::vt_string)
        return static_cast<std::uint32_t>(std::atol(v.ToString().c_str()));
    return static_cast<std::uint32_t>(v.ToLong());
}

qCollection* records_of(qItem* folder) {
    return folder != nullptr ? folder->get_collection("TypeItems") : nullptr;
}

void append(HMENU menu, UINT id, const char* text) {
    if (menu != nullptr)
        ::AppendMenuA(menu, MF_STRING, id, text);
}

void separator(HMENU menu) {
    if (menu != nullptr)
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

HMENU menu_of(void* record) {
    return record != nullptr ? static_cast<Menu_record*>(record)->menu : nullptr;
}

void notify_clients(CFitServer& server, long code, long arg) {
    // A change notice asks the views to read their rows again (a focus request of code 177 naming no
    // item); the record lasts as long as the notice.
    CPostFocusSruct refresh;
    refresh.code = CPostFocusSruct::code_refresh_at;
    kernel::Run_data<CPostFocusSruct> record(refresh);
    std::optional<kernel::Run_record_scope> scope;
    if (code == notify_changed)
        scope.emplace(record);
    const long data = scope ? scope->handle() : 0;
    const std::vector<CFitClient*> clients = server.get_clients();
    for (CFitClient* c : clients)
        c->Run(code, arg, &server, data);
}

// A folder's or the server's text and number data, read through its own GetVData: 0 when that answers
// nothing; a text is read as the number it spells.
int string_data_through(CFitServer& server, vq_string& out, long id) {
    variant v;
    if (!server.GetVData(v, id))
        return 0;
    out = v.ToString();
    return 1;
}

int long_data_through(CFitServer& server, long& out, long id) {
    variant v;
    if (!server.GetVData(v, id))
        return 0;
    out = v.GetType() == variant::vt_string ? std::atol(v.ToString().c_str()) : v.ToLong();
    return 1;
}

// What a by-name data call is given is let go of at once: neither kind of entry reads or keeps it.
void release_arguments(variant_array* args) {
    if (args != nullptr)
        args->SetElementsNo(0);
}

// The evaluation both kinds of entry answer: `icon_class` is the entry's class constant.
int evaluate_entry(CFitServer& entry, CVQSuperDoc* document, long icon_class, variant& result,
                   std::string_view expression, long flags) {
    if ((flags & 0x10000) != 0) {
        result = variant(std::string(expression).c_str());
        return 1;
    }
    if ((flags & 0x2000) != 0) {
        result.AssignKeepType(variant(icon_class));
        return 1;
    }
    if (document == nullptr)
        return 1;
    kernel::script::Value value;
    const bool done = document->NoncontextEvaluate(value, std::string(expression));
    if (done)
        result = kernel::binding::to_variant(value);
    if ((flags & 0x4000) != 0) {
        notify_clients(entry, notify_evaluated, 0);
        return 1;
    }
    return done ? 1 : 0;
}

} // namespace

// ---- CTypeFolder

CTypeFolder::CTypeFolder(CTypeFolderServer& server, qItem* item) : m_server(server), m_item(item) {
    if (m_item != nullptr)
        m_item->add_ref();
    Read();
}

CTypeFolder::~CTypeFolder() {
    if (m_item != nullptr)
        m_item->release();
}

long CTypeFolder::GetObjectId() {
    return m_item != nullptr ? static_cast<long>(m_item->get_id_lo()) : 0;
}

bool CTypeFolder::HoldsType(std::uint32_t code) const {
    return std::any_of(m_types.begin(), m_types.end(),
                       [code](qType* t) { return t->get_type_code() == code; });
}

void CTypeFolder::InsertSorted(qType* type) {
    // Before the first name that is not smaller, so the later of two equal names comes first.
    const auto at = std::find_if(m_types.begin(), m_types.end(), [type](qType* t) {
        return string_collate_compare(t->GetName().c_str(), type->GetName().c_str()) >= 0;
    });
    m_types.insert(at, type);
}

void CTypeFolder::Read() {
    m_types.clear();
    m_name = m_item != nullptr ? m_item->getQString("Name").str() : std::string();
    qCollection* records = records_of(m_item);
    if (records == nullptr)
        return;
    std::vector<qItem*> stale;
    for (int i = 0; i < records->GetElementsNo(); ++i) {
        qItem* record = records->GetAt(i);
        qType* type = type_by_code(type_id_of(record));
        if (type == nullptr)
            stale.push_back(record);
        else
            InsertSorted(type);
    }
    // Records of types that are gone are pruned once the walk is over.
    for (qItem* record : stale)
        records->DeleteElement(current_thread(), record);
    if (!stale.empty())
        commit();
}

bool CTypeFolder::FileType(std::uint32_t code) {
    qType* type = type_by_code(code);
    if (type == nullptr)
        return false;
    if (HoldsType(code)) {
        AfxMessageBox("Type already exists", MB_OK);
        return false;
    }
    qCollection* records = records_of(m_item);
    if (records == nullptr)
        return false;
    qItem* record = records->CreateNewElement(current_thread());
    if (record == nullptr)
        return false;
    record->SetProperty(current_thread(), "TypeId", variant(static_cast<long>(code)));
    commit();
    InsertSorted(type);
    Notify(notify_changed, 0);
    return true;
}

bool CTypeFolder::RemoveType(int index) {
    if (index < 0 || index >= static_cast<int>(m_types.size()))
        return false;
    const std::uint32_t code = m_types[static_cast<std::size_t>(index)]->get_type_code();
    m_types.erase(m_types.begin() + index);
    // The record goes too: left behind, it would bring the type back at the next reading.
    if (qCollection* records = records_of(m_item)) {
        std::vector<qItem*> mine;
        for (int i = 0; i < records->GetElementsNo(); ++i)
            if (type_id_of(records->GetAt(i)) == code)
                mine.push_back(records->GetAt(i));
        for (qItem* record : mine)
            records->DeleteElement(current_thread(), record);
        commit();
    }
    Notify(notify_removed, index);
    return true;
}

bool CTypeFolder::DropType(std::uint32_t code) {
    const auto at =
        std::find_if(m_types.begin(), m_types.end(), [code](qType* t) { return t->get_type_code() == code; });
    if (at == m_types.end())
        return false;
    const long index = static_cast<long>(at - m_types.begin());
    m_types.erase(at);
    Notify(notify_removed, index);
    return true;
}

bool CTypeFolder::Rename(const std::string& name) {
    if (m_item == nullptr)
        return false;
    m_name = name;
    m_item->setQString("Name", vq_string(name));
    commit();
    Notify(notify_changed, 0);
    return true;
}

int CTypeFolder::OnShuttingDown(long code) {
    if (code != -2)
        return 0;
    if (m_reloadPending) {
        Read();
        m_reloadPending = false;
    }
    return 0;
}

int CTypeFolder::GetElementData(variant& out, long id, int element) {
    if (id == data_icon) {
        out.AssignKeepType(variant(3L)); // a result of fixed type keeps it
        return 1;
    }
    if (element < 0 || element >= static_cast<int>(m_types.size()))
        return 0;
    qType* type = m_types[static_cast<std::size_t>(element)];
    if (id == data_text) {
        out = variant(type->GetName().c_str());
        return 1;
    }
    if (id == data_second_column)
        return type->GetVData(out, data_second_column); // the type's own answer
    if (id == data_icon_modifier) {
        out.AssignKeepType(variant(type->GetIconMod(-1)));
        return 1;
    }
    return 0;
}

int CTypeFolder::GetVData(variant& out, long id) {
    return GetElementData(out, id, m_current);
}

int CTypeFolder::GetStringData(vq_string& out, long id) {
    return string_data_through(*this, out, id);
}

int CTypeFolder::GetLongData(long& out, long id) {
    return long_data_through(*this, out, id);
}

int CTypeFolder::SetVData(const variant&, const char*, variant_array* args, long, void*) {
    release_arguments(args);
    return 1;
}

int CTypeFolder::GetVData(variant&, const char*, variant_array* args, long, void*, variant*, int) {
    release_arguments(args);
    return 1;
}

int CTypeFolder::SetVData(const variant& value, long id, variant_array*, long element, void*) {
    if (id != data_second_column)
        return 0;
    // The value goes to the type of the element, which decides what it takes.
    if (element >= 0 && element < static_cast<long>(m_types.size()))
        m_types[static_cast<std::size_t>(element)]->SetVData(value, data_second_column);
    return 1;
}

int CTypeFolder::GetVData(variant& out, long id, variant_array*, long element, void*, variant*, int) {
    return GetElementData(out, id, static_cast<int>(element));
}

long CTypeFolder::GetProperty(long index, variant& value, long& kind, long, void*) {
    if (index >= 0 && index < static_cast<long>(m_types.size()))
        value.AssignKeepType(
            variant(static_cast<long>(m_types[static_cast<std::size_t>(index)]->get_type_code())));
    kind = kind_entry;
    return index;
}

int CTypeFolder::OnServerCall(unsigned long code, long id, void* menu, void** cell) {
    if (cell == nullptr)
        return 0;
    const unsigned long request = code & ~1ul; // the low bit is ignored
    if (request == request_label) {
        variant v;
        if (GetElementData(v, data_text, static_cast<int>(id)) && *cell != nullptr)
            *static_cast<vq_string*>(*cell) = v.ToString();
        return 1;
    }
    if (*cell == nullptr)
        return 0;
    const int element = *static_cast<int*>(*cell);
    const Prompts& prompts = m_server.GetPrompts();
    if (element < 0) {
        if (request == request_fill_menu) {
            if (id != 1)
                return 1;
            HMENU m = menu_of(menu);
            // "New Type" is offered to a project whose type word lacks 0x400, or has it with 0x200.
            if (const std::uint32_t word = qarta_archive::instance().GetDocumentType();
                (word & 0x400) == 0 || (word & 0x600) == 0x600) {
                append(m, cmd_new_type, "New Type");
                separator(m);
            }
            if (prompts.choose_type) {
                append(m, cmd_add_type, "Add Type");
                separator(m);
            }
            if (prompts.ask_text)
                append(m, cmd_rename_folder, "Change Folder Name");
            append(m, cmd_delete_folder, "Delete Folder");
            return 1;
        }
        if (request == request_command) {
            if (id == cmd_add_type && prompts.choose_type) {
                std::uint32_t type = 0;
                if (prompts.choose_type(type))
                    FileType(type);
            } else if (id == cmd_rename_folder && prompts.ask_text) {
                std::string name = m_name;
                if (prompts.ask_text("Type Name", name))
                    Rename(name);
            }
            return 1; // "New Type" has nothing to do
        }
        return CFitClient::CallServer(static_cast<long>(code), id, menu, cell, 0, 0, 0);
    }
    if (request == request_command && id == cmd_remove_type) {
        RemoveType(element);
        return 1;
    }
    // Everything else is the filed type's own: the menu of the operations of its type item.
    qType* type =
        element < static_cast<int>(m_types.size()) ? m_types[static_cast<std::size_t>(element)] : nullptr;
    *static_cast<int*>(*cell) = -1;
    const int answer =
        m_typeMenu.Request(type != nullptr ? type->GetTypeQItem() : nullptr, code, id, menu_of(menu));
    if (request == request_fill_menu && id == 1) {
        HMENU m = menu_of(menu);
        separator(m);
        append(m, cmd_remove_type, "Remove Type From Folder");
        return 1;
    }
    return answer;
}

int CTypeFolder::Evaluate(variant& result, std::string_view expression, std::string_view, long flags) {
    return evaluate_entry(*this, m_server.GetDocument(), 3, result, expression, flags);
}

void CTypeFolder::Notify(long code, long arg) {
    notify_clients(*this, code, arg);
}

// ---- CTypeFolderServer

CTypeFolderServer::CTypeFolderServer(CVQSuperDoc* document)
    : m_document(document), m_prompts(type_folders::dialog_prompts(document)) {
    m_typeObserver = qEngine_resources::instance().add_type_observer(
        [this](qEngine_resources::Type_event event, qType* type) {
            if (event == qEngine_resources::Type_event::renamed)
                OnTypeRenamed(type);
            else
                OnTypeDestroyed(type);
        });
}

CTypeFolderServer::~CTypeFolderServer() {
    qEngine_resources::instance().remove_type_observer(m_typeObserver);
}

CTypeFolder* CTypeFolderServer::GetFolder(int index) const {
    return index >= 0 && index < GetFolderCount() ? m_folders[static_cast<std::size_t>(index)].get()
                                                  : nullptr;
}

CTypeFolder* CTypeFolderServer::FindFolder(long objectId) const {
    for (const auto& f : m_folders)
        if (f->GetObjectId() == objectId)
            return f.get();
    return nullptr;
}

void CTypeFolderServer::LoadFolders() {
    m_folders.clear();
    qType* type = qEngine_resources::instance().get_qtype(folder_type);
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item != nullptr && !item->is_deleted())
            m_folders.push_back(std::make_unique<CTypeFolder>(*this, item));
}

CTypeFolder* CTypeFolderServer::AddFolder(const std::string& name) {
    qType* type = qEngine_resources::instance().get_qtype(folder_type);
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    qItem* item = all != nullptr ? all->CreateNewElement(current_thread()) : nullptr;
    if (item == nullptr)
        return nullptr;
    item->setQString("Name", vq_string(name));
    commit();
    m_folders.push_back(std::make_unique<CTypeFolder>(*this, item));
    Notify(notify_changed, 0);
    return m_folders.back().get();
}

bool CTypeFolderServer::DeleteFolder(int index) {
    CTypeFolder* folder = GetFolder(index);
    if (folder == nullptr)
        return false;
    qItem* item = folder->GetItem();
    if (item != nullptr) {
        if (qCollection* records = records_of(item))
            while (records->GetElementsNo() > 0)
                if (!records->DeleteElement(current_thread(), records->GetAt(0)))
                    break;
        if (qCollection* all = item->get_type()->GetQAllItemCollection())
            all->DeleteElement(current_thread(), item);
        commit();
    }
    m_folders.erase(m_folders.begin() + index);
    // Clients number "All Types" as element 0, so the folder was their element index + 1.
    Notify(notify_removed, index + 1);
    return true;
}

void CTypeFolderServer::OnTypeDestroyed(const qType* type) {
    if (type == nullptr)
        return;
    if (type->GetName() == folder_type) {
        // The folders' own records went with their type.
        const bool had = !m_folders.empty();
        m_folders.clear();
        if (had)
            TypesChanged();
        return;
    }
    bool dropped = false;
    for (const auto& f : m_folders)
        dropped = f->DropType(type->get_type_code()) || dropped;
    if (dropped)
        TypesChanged();
}

void CTypeFolderServer::OnTypeRenamed(const qType* type) {
    if (type == nullptr)
        return;
    for (const auto& f : m_folders) {
        if (f->HoldsType(type->get_type_code()))
            f->MarkReload();
        f->Notify(notify_changed, 0);
    }
    TypesChanged();
}

int CTypeFolderServer::AddTypesChangedListener(std::function<void()> changed) {
    m_typesChanged.emplace_back(++m_lastListener, std::move(changed));
    return m_lastListener;
}

void CTypeFolderServer::RemoveTypesChangedListener(int listener) {
    std::erase_if(m_typesChanged, [listener](const auto& l) { return l.first == listener; });
}

void CTypeFolderServer::TypesChanged() {
    // A listener may remove itself while it is told.
    const auto listeners = m_typesChanged;
    for (const auto& l : listeners)
        if (l.second)
            l.second();
}

int CTypeFolderServer::OnShuttingDown(long code) {
    for (const auto& f : m_folders)
        f->OnShuttingDown(code);
    return 0;
}

int CTypeFolderServer::GetElementData(variant& out, long id, int element) {
    if (id == data_icon) {
        out.AssignKeepType(variant(9L)); // a result of fixed type keeps it
        return 1;
    }
    if (id != data_text || element < 0 || element > GetFolderCount())
        return 0;
    out = element == 0 ? variant(all_types_text) : variant(GetFolder(element - 1)->GetName().c_str());
    return 1;
}

int CTypeFolderServer::GetVData(variant& out, long id) {
    return GetElementData(out, id, m_current);
}

int CTypeFolderServer::GetStringData(vq_string& out, long id) {
    return string_data_through(*this, out, id);
}

int CTypeFolderServer::GetLongData(long& out, long id) {
    return long_data_through(*this, out, id);
}

int CTypeFolderServer::SetVData(const variant&, const char*, variant_array* args, long, void*) {
    release_arguments(args);
    return 1;
}

int CTypeFolderServer::GetVData(variant&, const char*, variant_array* args, long, void*, variant*, int) {
    release_arguments(args);
    return 1;
}

int CTypeFolderServer::SetVData(const variant&, long, variant_array*, long, void*) {
    return 0;
}

int CTypeFolderServer::GetVData(variant& out, long id, variant_array*, long element, void*, variant*, int) {
    return GetElementData(out, id, static_cast<int>(element));
}

long CTypeFolderServer::GetProperty(long index, variant& value, long& kind, long, void*) {
    kind = index == 0 ? kind_port : kind_entry;
    CFitFace* element =
        index == 0 ? static_cast<CFitFace*>(TypePort()) : GetFolder(static_cast<int>(index) - 1);
    if (element != nullptr)
        value.AssignKeepType(variant(static_cast<long>(element->get_fit_handle())));
    return index;
}

int CTypeFolderServer::OnServerCall(unsigned long code, long id, void* menu, void** cell) {
    const unsigned long request = code & ~1ul; // the low bit is ignored
    if (request == request_label) {
        variant v;
        if (cell != nullptr && *cell != nullptr && GetElementData(v, data_text, static_cast<int>(id)))
            *static_cast<vq_string*>(*cell) = v.ToString();
        return 1;
    }
    if (cell == nullptr || *cell == nullptr || (request != request_fill_menu && request != request_command))
        return CFitClient::CallServer(static_cast<long>(code), id, menu, cell, 0, 0, 0);
    int& element = *static_cast<int*>(*cell);
    if (element == -1) {
        if (request == request_fill_menu && id == 1 && m_prompts.ask_text)
            append(menu_of(menu), cmd_add_folder, "Add Folder");
        if (request == request_command && id == cmd_add_folder && m_prompts.ask_text) {
            std::string name;
            if (m_prompts.ask_text("Type Name", name))
                AddFolder(name);
        }
        return 1;
    }
    if (element == 0) {
        // "All Types" is the type port's own: the request goes to it as it came.
        CVQTypeDocPort* port = TypePort();
        return port != nullptr ? port->CallServer(static_cast<long>(code), id, menu, cell, 0, 0, 0) : 0;
    }
    if (element > GetFolderCount())
        return 0;
    if (request == request_command && id == cmd_delete_folder)
        return DeleteFolder(element - 1) ? 1 : 0;
    CTypeFolder* folder = GetFolder(element - 1);
    element = -1;
    return folder->OnServerCall(code, id, menu, cell);
}

CVQTypeDocPort* CTypeFolderServer::TypePort() const {
    return m_document != nullptr ? m_document->GetTypeDocPort() : nullptr;
}

int CTypeFolderServer::Evaluate(variant& result, std::string_view expression, std::string_view, long flags) {
    return evaluate_entry(*this, m_document, 9, result, expression, flags);
}

void CTypeFolderServer::Notify(long code, long arg) {
    notify_clients(*this, code, arg);
}
