#include "script_ide/Symbol_list.h"

#include "script_ide/Browse_request.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "vqcore/lex_auto.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_symbols.h"

#include <algorithm>
#include <set>

namespace lx = vqcore::lex;

namespace {
// Keywords from here on are operators ("and", "mod", "not" ...).
constexpr int first_operator_keyword = 2000;
constexpr int popup_width = 600;
constexpr int popup_height = 200;

Symbol_list_popup::Maker& popup_maker() {
    static Symbol_list_popup::Maker maker;
    return maker;
}
} // namespace

void Symbol_list_popup::set_maker(Maker maker) {
    popup_maker() = std::move(maker);
}

std::unique_ptr<Symbol_list_popup> Symbol_list_popup::make() {
    return popup_maker() ? popup_maker()() : nullptr;
}

std::vector<Symbol_list_popup::Entry> symbol_list_entries(const kernel::script::Script_namespace& ns,
                                                          const kernel::script::Script_machine* machine) {
    std::vector<Symbol_list_popup::Entry> out;
    const std::vector<std::string> system = ns.system().member_names();
    const std::set<std::string> system_names(system.begin(), system.end());
    for (const std::string& name : kernel::script::Symbol_index::global_names(ns, machine))
        if (!system_names.count(name))
            out.push_back({symbol_icon_name, name});
    std::vector<Symbol_list_popup::Entry> statements, operators;
    for (const lx::Keyword_entry& k : lx::keyword_list())
        (k.code < first_operator_keyword ? statements : operators)
            .push_back({k.code < first_operator_keyword ? symbol_icon_statement : symbol_icon_operator,
                        std::string(k.word)});
    out.insert(out.end(), statements.begin(), statements.end());
    out.insert(out.end(), operators.begin(), operators.end());
    for (const std::string& name : system_names)
        out.push_back({symbol_icon_system, name});
    return out;
}

HWND CBasicEditor::popup_window() const {
    if (popup_owner)
        return popup_owner;
    CTextEditMsgInterface* glue = m_pViewer ? m_pViewer->GetMsgInterface() : nullptr;
    return glue ? glue->GetGlueWindow() : nullptr;
}

void CBasicEditor::show_symbol_list(CDC*) {
    if (!m_pInterpreter || !may_change())
        return;
    Browse_request request;
    const unsigned flags = Browse_request::scan | Browse_request::copy_for_completion |
                           (is_input_commit_suppressed() ? Browse_request::console : 0u);
    if (!scan_to_caret(get_text().str(), m_caret.position, request, flags))
        return;
    const bool typing_name = request.last_token == lx::identifier || request.last_token >= 1000;
    const std::string prefix = typing_name ? request.prefix : std::string();

    const HWND owner = popup_window();
    const POINT at = popup_point(owner);
    if (!m_pSymbolList) {
        auto frame = Symbol_list_popup::make();
        if (!frame || !frame->create(RECT{at.x, at.y, at.x + popup_width, at.y + popup_height}))
            return;
        m_pSymbolList = std::move(frame);
    }
    const kernel::script::Script_machine& machine = m_pInterpreter->machine();
    m_pSymbolList->set_entries(symbol_list_entries(machine.ns(), &machine));
    if (!m_pSymbolList->fill_filtered(prefix)) {
        hide_symbol_list();
        return;
    }
    // The request is a copy of where the caret stood: the choice replaces the name typed then.
    m_pSymbolList->set_handler([this, request](const std::string& name) {
        hide_symbol_list();
        insert_completion(request, name);
    });
    m_pSymbolList->set_cancel_handler([this] { hide_symbol_list(); });
    ::SetWindowPos(m_pSymbolList->popup_window(), HWND_TOP, at.x, at.y, popup_width, popup_height,
                   SWP_SHOWWINDOW);
    m_pSymbolList->activate();
}

void CBasicEditor::hide_symbol_list() {
    if (!m_pSymbolList)
        return;
    const bool had_focus = m_pSymbolList->is_shown();
    ::ShowWindow(m_pSymbolList->popup_window(), SW_HIDE);
    if (had_focus)
        if (HWND owner = popup_window())
            ::SetFocus(owner);
}
