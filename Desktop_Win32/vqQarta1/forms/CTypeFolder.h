// Type folders: developers file the types of a project in named folders, kept in the repository as items
// of "s_TypeFolder" ("Name", and "TypeItems" of "s_FolderTypeItem" records holding a "TypeId"). The
// server shows "All Types" and then each folder; a folder shows its types sorted by name. Both answer
// the explorer's data requests and its context-menu requests.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/operations/Operations_menu.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CVQSuperDoc;
class CVQTypeDocPort;
class qItem;
class qType;
class variant;
class variant_array;

namespace type_folders {

inline constexpr const char* folder_type = "s_TypeFolder";
inline constexpr const char* member_type = "s_FolderTypeItem";

// Data ids the explorer asks for.
enum : long {
    data_text = 115000,
    data_second_column = 170020,
    data_icon = 200060,
    data_icon_modifier = 200061
};
// What clients are told.
enum : long { notify_changed = 0xC000, notify_removed = 0x10000120, notify_evaluated = 0x10000011 };
// Requests of the explorer (the low bit is ignored).
enum : unsigned long {
    request_label = 0x20000000,
    request_fill_menu = 0xB0000000,
    request_command = 0xC0000000
};
// Menu commands.
enum : UINT {
    cmd_add_folder = 11111,
    cmd_add_type = 11112,
    cmd_new_type = 11113,
    cmd_remove_type = 11114,
    cmd_rename_folder = 11115,
    cmd_delete_folder = 11116
};
// Property kinds of the elements: the type port and the folders or types.
enum : int { kind_port = 260, kind_entry = 258 };

// The menu a fill request appends to (the kernel's menu request record).
using Menu_record = Menu_request_record;

// What the commands ask the user: a name (the label, the text shown first; false when cancelled) and a
// type to file (false when cancelled). Without them the commands that need them are not offered.
struct Prompts {
    std::function<bool(const std::string& label, std::string& text)> ask_text;
    std::function<bool(std::uint32_t& type_code)> choose_type;
};

} // namespace type_folders

class CTypeFolderServer;

class CTypeFolder : public CFitServer {
public:
    static constexpr long class_id = 0xF000C;

    CTypeFolder(CTypeFolderServer& server, qItem* item);
    ~CTypeFolder() override;

    long GetClassId() override { return class_id; }
    long GetObjectId() override;
    const std::string& GetName() const noexcept { return m_name; }
    qItem* GetItem() const noexcept { return m_item; }
    const std::vector<qType*>& GetTypes() const noexcept { return m_types; }
    int GetPropertiesCount() const noexcept { return static_cast<int>(m_types.size()); }
    bool HoldsType(std::uint32_t code) const;

    // Reads the folder from its item again: the name and the sorted types; records of types that no
    // longer exist are deleted.
    void Read();
    // Files the type; refused with "Type already exists" when it is filed already, or when there is no
    // such type.
    bool FileType(std::uint32_t code);
    // Takes the type at the index out of the folder, and its record with it.
    bool RemoveType(int index);
    // Takes a type that has gone out of the folder; its record stays until a reading finds the type
    // still missing (an unloaded repository may bring the type back).
    bool DropType(std::uint32_t code);
    bool Rename(const std::string& name);
    void MarkReload() noexcept { m_reloadPending = true; }
    bool IsReloadPending() const noexcept { return m_reloadPending; }
    // The kernel's refresh: with -2 a folder marked for reload reads itself again (answers 0).
    int OnShuttingDown(long code);

    void SetCurrentElement(int element) noexcept { m_current = element; }
    int GetVData(variant& out, long id) override;
    int GetStringData(vq_string& out, long id) override;
    int GetLongData(long& out, long id) override;
    // Data of one element; 0 for an id the folder does not answer.
    int GetElementData(variant& out, long id, int element);
    // Nothing is read or written by name: the arguments are let go and the answer is 1.
    int SetVData(const variant& value, const char* name, variant_array* args, long element, void* context);
    int GetVData(variant& out, const char* name, variant_array* args, long element, void* context,
                 variant* extra, int flags);
    // By id: the element's data as GetElementData answers it; nothing is written (0).
    int SetVData(const variant& value, long id, variant_array* args, long element, void* context);
    int GetVData(variant& out, long id, variant_array* args, long element, void* context, variant* extra,
                 int flags);
    // The type at the index: its code as the value (a type is no bound object), kind 258; answers the
    // index.
    long GetProperty(long index, variant& value, long& kind, long reserved, void* context);
    // Context-menu and label requests; `cell` points to the element index (-1: the folder itself) or,
    // for a label, to the output text.
    int OnServerCall(unsigned long code, long id, void* menu, void** cell);
    // 0x10000: the expression's text; 0x2000: the folder's icon class (3); otherwise the text is run
    // without context in the server's document, and with 0x4000 the clients are told after.
    int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) override;

    void Notify(long code, long arg);

private:
    void InsertSorted(qType* type);

    CTypeFolderServer& m_server;
    qItem* m_item;
    std::string m_name;
    std::vector<qType*> m_types;
    Operations_menu m_typeMenu; // what a filed type's menu last offered
    bool m_reloadPending = false;
    int m_current = 0;
};

class CTypeFolderServer : public CFitServer {
public:
    static constexpr long class_id = 0xF000B;

    explicit CTypeFolderServer(CVQSuperDoc* document);
    ~CTypeFolderServer() override;

    long GetClassId() override { return class_id; }
    long GetObjectId() override { return 1; }
    CVQSuperDoc* GetDocument() const noexcept { return m_document; }
    // "All Types": the document's port over its types; null without a document.
    CVQTypeDocPort* TypePort() const;
    // A new server asks through the type folders' own dialogs.
    void SetPrompts(type_folders::Prompts prompts) { m_prompts = std::move(prompts); }
    const type_folders::Prompts& GetPrompts() const noexcept { return m_prompts; }

    // Folders in the order they were loaded or added.
    int GetFolderCount() const noexcept { return static_cast<int>(m_folders.size()); }
    CTypeFolder* GetFolder(int index) const;
    // Elements as clients number them: 0 "All Types", then the folders.
    int GetPropertiesCount() const noexcept { return GetFolderCount() + 1; }
    CTypeFolder* FindFolder(long objectId) const;

    // Reads every "s_TypeFolder" item into a folder.
    void LoadFolders();
    // A new folder item of the name (set as a value, never as script text); null without the type.
    CTypeFolder* AddFolder(const std::string& name);
    // Deletes the folder at the index, its records and its item.
    bool DeleteFolder(int index);

    // The kernel tells the server of types that were renamed or have gone; the server follows them
    // from its construction on.
    void OnTypeDestroyed(const qType* type);
    void OnTypeRenamed(const qType* type);
    // Called after the folders followed a type change (the explorers showing them refresh then); the
    // answer names the listener for its removal.
    int AddTypesChangedListener(std::function<void()> changed);
    void RemoveTypesChangedListener(int listener);
    // Passes the kernel's refresh on to the folders.
    int OnShuttingDown(long code);

    void SetCurrentElement(int element) noexcept { m_current = element; }
    int GetVData(variant& out, long id) override;
    int GetStringData(vq_string& out, long id) override;
    int GetLongData(long& out, long id) override;
    int GetElementData(variant& out, long id, int element);
    // As a folder's: nothing by name (1), nothing written by id (0).
    int SetVData(const variant& value, const char* name, variant_array* args, long element, void* context);
    int GetVData(variant& out, const char* name, variant_array* args, long element, void* context,
                 variant* extra, int flags);
    int SetVData(const variant& value, long id, variant_array* args, long element, void* context);
    int GetVData(variant& out, long id, variant_array* args, long element, void* context, variant* extra,
                 int flags);
    // Element i > 0: folder i - 1 as an object reference (its checked handle), kind 258; element 0 is
    // "All Types", the document's type port (its checked handle), kind 260. Answers the index.
    long GetProperty(long index, variant& value, long& kind, long reserved, void* context);
    int OnServerCall(unsigned long code, long id, void* menu, void** cell);
    // As a folder's, with the server's icon class (9).
    int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) override;

    void Notify(long code, long arg);

private:
    void TypesChanged();

    CVQSuperDoc* m_document;
    std::vector<std::unique_ptr<CTypeFolder>> m_folders;
    type_folders::Prompts m_prompts;
    std::vector<std::pair<int, std::function<void()>>> m_typesChanged;
    int m_lastListener = 0;
    int m_typeObserver = 0;
    int m_current = 0;
};
