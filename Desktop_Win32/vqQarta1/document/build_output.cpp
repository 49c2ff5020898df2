#include "document/build_output.h"

#include "vqframe/CVQDialog.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_machine.h"

#include <memory>
#include <utility>
#include <vector>

// ---- The entry list

User_informer_entry_list::~User_informer_entry_list() {
    clear();
}

User_informer_entry_list::Node* User_informer_entry_list::add(User_informer_entry* entry) {
    auto* node = new Node{entry, nullptr, m_tail, this};
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return node;
}

bool User_informer_entry_list::remove(User_informer_entry_list& list, Node* node, bool destroy) {
    if (node == nullptr || node->list != &list)
        return false;
    if (node->previous)
        node->previous->next = node->next;
    else
        list.m_head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        list.m_tail = node->previous;
    if (list.m_cursor == node)
        list.m_cursor = node->next;
    node->next = node->previous = nullptr;
    node->list = nullptr;
    if (destroy && node->entry != nullptr) {
        node->entry->release_text();
        delete node->entry;
    }
    node->entry = nullptr;
    delete node;
    --list.m_count;
    return true;
}

void User_informer_entry_list::clear() {
    while (m_head)
        remove(*this, m_head, true);
}

namespace vqdoc {

namespace {

constexpr std::size_t max_notifications = 1000;

struct Collected {
    std::mutex mutex;
    User_informer_entry_list notifications;
    std::string invariant_output;
};

Collected& collected() {
    static Collected c;
    return c;
}

// The build output window: a read-only text in a dialog of its own.
class Build_output_dialog : public CVQDialog {
public:
    enum { IDD = 525, IDC_TEXT = 1013 };
    Build_output_dialog() : CVQDialog(IDD, nullptr) {}
    void OnOK() override { DestroyWindow(); }
    void OnCancel() override { DestroyWindow(); }
};

std::unique_ptr<Build_output_dialog>& output_window() {
    static std::unique_ptr<Build_output_dialog> w;
    return w;
}

// The edit control breaks lines at "\r\n".
std::string as_edit_text(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

void add_system_notification(int kind, const std::string& text) {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    // A long run that keeps reporting keeps only its latest notifications.
    while (c.notifications.count() >= max_notifications)
        User_informer_entry_list::remove(c.notifications, c.notifications.head(), true);
    c.notifications.add(new User_informer_entry{kind, text});
}

std::string system_notifications_text(int kinds) {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    std::string out;
    for (auto* node = c.notifications.head(); node; node = node->next)
        if (node->entry->kind & kinds)
            out += node->entry->text + "\n";
    return out;
}

void clear_system_notifications() {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    c.notifications.clear();
}

void add_to_invariant_output(const std::string& text) {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    c.invariant_output += text;
}

void clear_invariant_output() {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    c.invariant_output.clear();
}

std::string invariant_output() {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    return c.invariant_output;
}

namespace {
const kernel::script::Script_namespace& document_namespace() {
    return *kernel::script::Script_namespace::default_namespace();
}
} // namespace

std::string missing_symbols_report() {
    return kernel::script::Build_state::instance().missing_symbols_report(document_namespace());
}

bool are_missing_symbols_reported() {
    return kernel::script::Build_state::instance().are_missing_symbols_reported(document_namespace());
}

std::string debug_info_state_report() {
    return kernel::script::Build_state::instance().debug_info_state_report(document_namespace());
}

bool is_debug_info_current() {
    return kernel::script::Build_state::instance().is_debug_info_current(document_namespace());
}

CWnd* ShowBuildOutput(const std::string& title, const std::string& text, bool skip_empty) {
    if (text.empty() && skip_empty)
        return nullptr;
    auto& window = output_window();
    if (!window || !window->GetSafeHwnd()) {
        window = std::make_unique<Build_output_dialog>();
        if (!window->Create(Build_output_dialog::IDD)) {
            window.reset();
            return nullptr;
        }
    }
    window->SetWindowText(title.c_str());
    window->SetDlgItemText(Build_output_dialog::IDC_TEXT, as_edit_text(text).c_str());
    window->ShowWindow(SW_SHOW);
    return window.get();
}

CWnd* build_output_window() {
    auto& window = output_window();
    return window && window->GetSafeHwnd() ? window.get() : nullptr;
}

namespace {
Scan_output_opener& scan_output_opener() {
    static Scan_output_opener opener;
    return opener;
}
} // namespace

void set_scan_output_opener(Scan_output_opener opener) {
    scan_output_opener() = std::move(opener);
}

void show_scan_output(CRureVevDoc& doc, const std::string& caption, const std::string& text) {
    if (const Scan_output_opener& opener = scan_output_opener(); opener && opener(doc, caption))
        return;
    ShowBuildOutput(caption, text);
}

void close_build_output_window() {
    auto& window = output_window();
    if (window && window->GetSafeHwnd())
        window->DestroyWindow();
    window.reset();
}

} // namespace vqdoc
