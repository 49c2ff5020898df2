// The script type "Presentation": a script's handle on one presentation as a view shows it. The view
// that hands it out (a sheet's tool events, "gui") puts in its presentation's contract and itself as a
// holder to refresh; the members read and change the presentation and queue the holders' refresh. The
// object keeps the contract counted and the holders weakly: once the view closed, every member answers
// its neutral result and changes nothing.
#pragma once

#include "presentation/Presentation_contract.h"
#include "sheet_view/Table_tool_scripts.h"

#include "vqkernel/script_object.h"

#include "vqcore/counted_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class User_assistance_interface;

namespace script_types {

class iPresentation : public kernel::script::Script_item {
public:
    iPresentation(kernel::script::Ref<kernel::script::Script_type> type,
                  const Table_tool_scripts::Call& call);

    // The shown presentation's contract; null once the view that made the object closed.
    Presentation_contract* contract() const noexcept;
    int current_width() const noexcept { return m_width; }
    // While non-zero, members that honour it leave the holders unrefreshed (the sheet's own callbacks).
    int suppression() const noexcept { return m_suppression; }
    void suppress(int delta) noexcept { m_suppression += delta; }

    // Which gates a refresh passes (besides the modal gate, which every refresh passes through).
    enum Gate : unsigned { gate_none = 0, gate_no_refresh_flag = 1, gate_suppression = 2 };
    // Queues the command for every live holder that still shows a presentation; answers how many.
    int refresh_views(std::uint32_t command, unsigned gates);
    bool has_holders() const;
    // Adds the view of the call at the front of the views to refresh, unless it is there already.
    void add_view(const Table_tool_scripts::Call& call);
    // The view's own redraw of group rows (kept as long as the object lives).
    void redraw_groups() const;

private:
    struct Holder {
        User_assistance_interface* target = nullptr;
        std::weak_ptr<char> alive;
    };
    ipointer<Presentation_contract> m_contract;
    std::weak_ptr<char> m_alive;
    bool m_tied_to_view = false;
    std::vector<Holder> m_holders;
    std::function<void()> m_redraw_groups;
    int m_suppression = 0;
    int m_width = 0;
};

// Declares the type (once per namespace) and hands the tool events their maker.
void register_presentation_type(kernel::script::Script_namespace& ns);
// A new object for the call's presentation; null when the type is not registered.
kernel::script::Ref<iPresentation> make_presentation(const Table_tool_scripts::Call& call);

// "gui" members that hand out presentations: GetActivePresentation, FindActivePresentation,
// DescribeActivePresentations, RefreshActiveView and CopyCollectorCodeFromPattern.
void register_gui_presentation_members(kernel::script::Script_namespace& ns);

} // namespace script_types
