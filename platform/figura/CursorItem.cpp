#include "figura/CursorItem.h"

#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Cursor_state {
    // The item the cursor is on, by id: it may be deleted meanwhile.
    std::uint32_t id_hi = 0;
    std::uint32_t id_lo = 0;
    vq_string leave;
    vq_string reach;
    bool invalidation_pending = false;
    bool invalidation_flag = false;
    std::uint32_t invalidation_due = 0;
    bool more_section_visible = true;
    std::vector<CCursorItemObserver*> observers;
};

std::map<const CDocument*, Cursor_state>& states() {
    static auto* map = new std::map<const CDocument*, Cursor_state>;
    return *map;
}

Cursor_state* find_state(const CDocument* doc) {
    auto it = states().find(doc);
    return it != states().end() ? &it->second : nullptr;
}

CursorItem::Expression_runner expression_runner = nullptr;
CursorItem::Interface_refresher interface_refresher = nullptr;
CursorItem::Tick_source tick_source = nullptr;
int modal_depth = 0;
// Wakes the idle handler when an invalidation falls due: a sleeping message loop has no other reason
// to run an idle pass then.
UINT_PTR wake_timer = 0;

void keep_awake_for_invalidations() {
    std::uint32_t soonest = 0;
    bool any = false;
    const std::uint32_t t =
        tick_source != nullptr ? tick_source() : static_cast<std::uint32_t>(GetTickCount());
    for (const auto& [doc, state] : states()) {
        if (!state.invalidation_pending)
            continue;
        const auto left = static_cast<std::int32_t>(state.invalidation_due - t);
        const std::uint32_t wait = left > 0 ? static_cast<std::uint32_t>(left) + 1 : 1;
        soonest = any ? std::min(soonest, wait) : wait;
        any = true;
    }
    if (any) {
        wake_timer = SetTimer(nullptr, wake_timer, soonest, nullptr);
    } else if (wake_timer != 0) {
        KillTimer(nullptr, wake_timer);
        wake_timer = 0;
    }
}

std::uint32_t now() {
    return tick_source != nullptr ? tick_source() : static_cast<std::uint32_t>(GetTickCount());
}

qItem* live_item(std::uint32_t hi, std::uint32_t lo) {
    if (hi == 0 && lo == 0)
        return nullptr;
    qItem* item = qEngine_resources::instance().get_qitem(hi, lo);
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

// Tells the document's observers; one may leave (or another be added) while they are told.
template <typename Call> void tell_observers(const CDocument* doc, Call call) {
    Cursor_state* state = find_state(doc);
    if (state == nullptr)
        return;
    const std::vector<CCursorItemObserver*> observers = state->observers;
    for (CCursorItemObserver* observer : observers) {
        state = find_state(doc);
        if (state == nullptr)
            return;
        if (std::find(state->observers.begin(), state->observers.end(), observer) != state->observers.end())
            call(*observer);
    }
}

void follow_focus(CDocument* doc) {
    if (doc == nullptr || modal_depth > 0)
        return;
    qItem* reached = kernel::focus::activated_item();
    const std::uint32_t hi = reached != nullptr ? reached->get_id_hi() : 0;
    const std::uint32_t lo = reached != nullptr ? reached->get_id_lo() : 0;
    Cursor_state& state = states()[doc];
    if (state.id_hi == hi && state.id_lo == lo)
        return;
    qItem* left = live_item(state.id_hi, state.id_lo);
    state.id_hi = hi;
    state.id_lo = lo;
    // Copies: an expression may set the expressions anew, or close the document.
    const std::string leave = state.leave.str();
    const std::string reach = state.reach.str();
    if (expression_runner != nullptr) {
        if (left != nullptr && !leave.empty())
            expression_runner(*doc, leave, *left);
        // The item reached may have gone while the first expression ran.
        reached = live_item(hi, lo);
        if (reached != nullptr && !reach.empty() && find_state(doc) != nullptr)
            expression_runner(*doc, reach, *reached);
    }
    tell_observers(doc, [](CCursorItemObserver& o) { o.OnCursorItemChanged(); });
}

} // namespace

CCursorItemObserver::~CCursorItemObserver() {
    CursorItem::RemoveObserver(this);
}

void CursorItem::InstallExpressionRunner(Expression_runner runner) noexcept {
    expression_runner = runner;
}

void CursorItem::InstallInterfaceRefresher(Interface_refresher refresher) noexcept {
    interface_refresher = refresher;
}

void CursorItem::SetTickSource(Tick_source source) noexcept {
    tick_source = source;
}

void CursorItem::ProcessOnIdle(CDocument* pDoc) {
    if (pDoc == nullptr)
        return;
    follow_focus(pDoc);
    Cursor_state* state = find_state(pDoc);
    if (state == nullptr || !state->invalidation_pending)
        return;
    // Tick counts wrap after 49 days: compare by difference.
    if (static_cast<std::int32_t>(now() - state->invalidation_due) < 0)
        return;
    const bool flag = state->invalidation_flag;
    state->invalidation_pending = false;
    state->invalidation_flag = false;
    keep_awake_for_invalidations();
    if (interface_refresher != nullptr)
        interface_refresher(*pDoc, flag);
    tell_observers(pDoc, [](CCursorItemObserver& o) { o.OnCursorItemRefresh(); });
}

void CursorItem::CheckFocusAndCursorOnIdle(CDocument* pDoc) {
    follow_focus(pDoc);
}

void CursorItem::OnEnterModalDialog() noexcept {
    ++modal_depth;
}

void CursorItem::OnExitModalDialog() noexcept {
    if (modal_depth > 0)
        --modal_depth;
}

int CursorItem::GetModalDialogDepth() noexcept {
    return modal_depth;
}

void CursorItem::SetCursorChangeExpr(CDocument* pDoc, const vq_string& leave, const vq_string& reach) {
    if (pDoc == nullptr)
        return;
    Cursor_state& state = states()[pDoc];
    state.leave = leave;
    state.reach = reach;
}

vq_string CursorItem::GetCursorLeaveExpr(const CDocument* pDoc) {
    const Cursor_state* state = find_state(pDoc);
    return state != nullptr ? state->leave : vq_string();
}

vq_string CursorItem::GetCursorReachExpr(const CDocument* pDoc) {
    const Cursor_state* state = find_state(pDoc);
    return state != nullptr ? state->reach : vq_string();
}

bool CursorItem::IsMoreSectionVisible(const CDocument* pDoc) {
    const Cursor_state* state = find_state(pDoc);
    return state == nullptr || state->more_section_visible;
}

void CursorItem::InvalidateUI(CDocument* pDoc, bool flag, std::uint32_t delay_ms) {
    if (pDoc == nullptr)
        return;
    Cursor_state& state = states()[pDoc];
    state.invalidation_flag = (state.invalidation_pending && state.invalidation_flag) || flag;
    state.invalidation_pending = true;
    state.invalidation_due = now() + delay_ms;
    keep_awake_for_invalidations();
}

bool CursorItem::IsUIInvalidationPending(const CDocument* pDoc) {
    const Cursor_state* state = find_state(pDoc);
    return state != nullptr && state->invalidation_pending;
}

qItem* CursorItem::GetCursorItem(const CDocument* pDoc) {
    const Cursor_state* state = find_state(pDoc);
    return state != nullptr ? live_item(state->id_hi, state->id_lo) : nullptr;
}

void CursorItem::AddObserver(CDocument* pDoc, CCursorItemObserver* pObserver) {
    if (pObserver == nullptr || pDoc == nullptr)
        return;
    if (pObserver->m_pDocument == pDoc)
        return;
    RemoveObserver(pObserver);
    states()[pDoc].observers.push_back(pObserver);
    pObserver->m_pDocument = pDoc;
}

void CursorItem::RemoveObserver(CCursorItemObserver* pObserver) {
    if (pObserver == nullptr || pObserver->m_pDocument == nullptr)
        return;
    if (Cursor_state* state = find_state(pObserver->m_pDocument))
        std::erase(state->observers, pObserver);
    pObserver->m_pDocument = nullptr;
}

void CursorItem::ForgetDocument(const CDocument* pDoc) {
    auto it = states().find(pDoc);
    if (it == states().end())
        return;
    for (CCursorItemObserver* observer : it->second.observers)
        observer->m_pDocument = nullptr;
    states().erase(it);
    keep_awake_for_invalidations();
}
