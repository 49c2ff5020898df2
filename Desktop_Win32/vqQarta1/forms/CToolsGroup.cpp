#include "forms/CToolsGroup.h"

#include "forms/CContextToolbarWnd.h"

#include "document/COperationStatistics.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"

#include "figura/CEntityDocItem.h"
#include "figura/CursorItem.h"
#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant_whole_number.h"
#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>

namespace {

using kernel::script::Value;

// What an operation's scripts run on: the selection's items (every one, or its first), or one item.
void set_target(Target_vm_commander& commander, const Multicontext_evaluator& evaluator) {
    if (!evaluator.linked || !evaluator.server) {
        const Value item = kernel::binding::item_value(evaluator.item.get());
        commander.set_item(item);
        commander.set_value("Target", item);
        return;
    }
    auto items = kernel::script::make_ref<kernel::script::Script_list>();
    for (qItem* item : evaluator.get_items())
        items->push_back(kernel::binding::item_value(item));
    if (evaluator.multi)
        commander.set_collection(kernel::script::Ref<kernel::script::Script_object>(items.get()));
    else
        commander.set_first_item(*items);
}

// The server a button or a sub-group reads its expressions on: the selection's, or the item's
// communicator.
CFitServer* server_of(Multicontext_evaluator& evaluator) {
    if (evaluator.linked && evaluator.server)
        return evaluator.server.get();
    return CEntityDocItem::CreateItemCommunicator(evaluator.item.get());
}

constexpr long kind_goto_result = 20;
constexpr int state_hidden = 2;

bool g_moreOperationsSection = false;
CToolsGroup::Frame_explorer_query g_frameExplorerQuery = nullptr;

iSensor_id g_toolsGroupOperationsSensor;
iSensor_id g_subGroupStateSensor;

void on_sub_group_state(CFitClient* client, long, long, long, void*) {
    if (auto* group = dynamic_cast<CSubGroup*>(client); group != nullptr)
        group->UpdateState();
}

} // namespace

namespace context_toolbar {

std::string evaluate_caption(const std::string& caption, const Multicontext_evaluator* evaluator) {
    if (caption.empty() || evaluator == nullptr)
        return caption;
    try {
        Target_vm_commander commander;
        set_target(commander, *evaluator);
        Value value;
        commander.evaluate_text_on_target(value, caption, 0x21, 0);
        return kernel::script::to_text(value);
    } catch (const std::exception&) {
        // The model's captions are mostly plain words: one that does not evaluate is shown as written.
        return caption;
    }
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace context_toolbar

// ---- Buttons

BEGIN_MESSAGE_MAP(CToolbarButton, CBasicButton)
ON_WM_CONTEXTMENU() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
END_MESSAGE_MAP()

CToolbarButton::CToolbarButton(Multicontext_evaluator* evaluator, long operation_id,
                               CContextToolbarWnd* toolbar)
    : m_toolbar(toolbar), m_evaluator(evaluator), m_operationId(operation_id) {}

CToolbarButton::~CToolbarButton() {
    link(nullptr, 0, 0);
}

void CToolbarButton::OnContextMenu(CWnd*, CPoint) {}

void CToolbarButton::OnClicked() {
    // Busy: what the operation changes may ask the toolbar to rebuild, which must not delete this
    // button under its own click.
    m_toolbar->BeginBusy();
    UO::SetOperationExecuteContext(&m_toolbar->GetOperationArray(), 1);
    const dynamic_array<User_operation_info>& operations = m_toolbar->GetOperationList();
    for (int i = 0; m_operationId != 0 && i < operations.get_count(); ++i) {
        const User_operation_info& record = operations[i];
        if (record.Id != m_operationId)
            continue;
        const Multicontext_evaluator* evaluator = m_toolbar->GetOperationMap().look_up(record.Id);
        if (evaluator == nullptr)
            continue;
        try {
            Target_vm_commander commander;
            set_target(commander, *evaluator);
            Value result;
            commander.execute_on_target(result, record.Expression, 0);
            if (record.Kind == kind_goto_result && result.type() == kernel::script::Vt::item)
                if (qItem* item = kernel::binding::object_item(result.object()); item != nullptr)
                    v_system.goto_item(item, 0, 0, 0);
        } catch (const std::exception&) {
            // A failing operation changes what it changed; the toolbar stays.
        }
    }
    UO::ClearOperationExecuteContext();
    m_toolbar->EndBusy();
}

bool CToolbarButton::Evaluate(kernel::script::Value& result, const std::string& text, int flags) {
    m_toolbar->BeginBusy();
    const bool done = CBasicButton::Evaluate(result, text, flags);
    m_toolbar->EndBusy();
    return done;
}

HICON CToolbarButton::GetPicture() const {
    if (m_pictureKey == 0)
        return nullptr;
    return icon_manager.GetIconHandleById(m_pictureKey, 16, 16, CIconManager::fit_largest, nullptr);
}

int CToolbarButton::GetFittedWidth() const {
    if (GetPicture() != nullptr)
        return context_toolbar::button_size;
    const win32::Memory_dc dc(nullptr);
    const win32::Font font{::CreateFontIndirect(GetLogFont())};
    return context_toolbar::caption_button_width(dc.get(), font.get(), GetCaptionText());
}

void CToolbarButton::DrawContent(CDC* dc, int left, int top, int right, int bottom, int a, int b) {
    CBasicButton::DrawContent(dc, left, top, right, bottom, a, b);
    HICON picture = GetPicture();
    if (picture == nullptr || IsDrawingSuppressed())
        return;
    // The picture takes the caption's place inside the button's edge; the caption stays the tooltip.
    RECT face{left + 2, top + 2, right - 2, bottom - 2};
    win32::fill_solid(dc->m_hDC, face, m_faceColor);
    const int pressed = IsPressed() && IsHot() ? 1 : 0;
    ::DrawIconEx(dc->m_hDC, (left + right - 16) / 2 + pressed, (top + bottom - 16) / 2 + pressed, picture, 16,
                 16, 0, nullptr, DI_NORMAL);
}

// ---- Sub-groups

iSensor_class& CSubGroup::sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "CSubGroup",
                           {{sensor_state, &g_subGroupStateSensor, 0x8, &on_sub_group_state}});
    return c;
}

CSubGroup::CSubGroup(iSensor_class* parent, const User_operation_info& record, Operation_id_to_item& map,
                     CContextToolbarWnd* toolbar)
    : CFitServer(1, -1, 0, 0, 0), m_toolbar(toolbar) {
    sensor_set_sensor_class(parent != nullptr ? parent : &sensor_class());
    SensorSetExpression(sensor_state, record.StateExpression);
    Multicontext_evaluator* evaluator = map.look_up(record.Id);
    if (evaluator == nullptr)
        return; // unlinked, state 0
    link(server_of(*evaluator), 0, 0);
    UpdateState();
}

CSubGroup::CSubGroup(iSensor_class* parent, const SOperInfo& info, CContextToolbarWnd* toolbar)
    : CFitServer(1, -1, 0, 0, 0), m_toolbar(toolbar) {
    sensor_set_sensor_class(parent != nullptr ? parent : &sensor_class());
    const std::string x = context_toolbar::quoted(info.getGetItemStr().str());
    SensorSetExpression(sensor_state,
                        "if " + x + "= null then CS_HIDDEN else self.EvalState(" + x + ") end if");
    link(CEntityDocItem::CreateItemCommunicator(info.GetItem()), 0, 0);
    UpdateState();
}

CSubGroup::~CSubGroup() {
    link(nullptr, 0, 0);
}

void CSubGroup::UpdateState() {
    m_state =
        SensorGetExpression(sensor_state).empty() ? 0 : variant_whole_number(SensorGetValue(sensor_state));
}

// ---- The group

iSensor_class& CToolsGroup::sensor_class() {
    static iSensor_class c(nullptr, 1, 0, "CToolsGroup",
                           {{sensor_type_operations, &g_toolsGroupOperationsSensor, 0x8, nullptr}});
    return c;
}

void CToolsGroup::SetMoreOperationsSection(bool on) noexcept {
    g_moreOperationsSection = on;
}

bool CToolsGroup::IsMoreOperationsSectionOn() noexcept {
    return g_moreOperationsSection;
}

void CToolsGroup::SetFrameExplorerQuery(Frame_explorer_query query) noexcept {
    g_frameExplorerQuery = query;
}

CFitClient* CToolsGroup::QueryFrameExplorer(CWnd* window) {
    return g_frameExplorerQuery != nullptr && window != nullptr ? g_frameExplorerQuery(window) : nullptr;
}

CToolsGroup::CToolsGroup(iSensor_class* parent, CFitClient* evaluator, CContextToolbarWnd* toolbar)
    : CFitServer(1, -1, 0, 0, 0), m_toolbar(toolbar) {
    sensor_set_sensor_class(parent != nullptr ? parent : &sensor_class());
    SensorSetExpression(sensor_type_operations, "self.TypeOperations");
    SensorSetEvaluator(evaluator);
}

CToolsGroup::~CToolsGroup() {
    ClearButtons();
}

bool CToolsGroup::HoldsBack(long operation_id, CRureVevDoc* document) const {
    return g_moreOperationsSection && !CursorItem::IsMoreSectionVisible(m_toolbar->GetDocument()) &&
           document != nullptr && document->GetOperationStatistics().IsOperationInMoreSection(operation_id);
}

void CToolsGroup::BuildFromUserOperations(const dynamic_array<User_operation_info>& operations,
                                          Operation_id_to_item& map, CRureVevDoc* document) {
    m_hidden = 0;
    const int count = operations.get_count();
    for (int i = 0; i < count; ++i) {
        const User_operation_info& record = operations[i];
        if (!record.is_group_header() && !record.is_submenu()) {
            if (record.IconExpr.empty() && record.IconKey == 0)
                continue;
            const Multicontext_evaluator* evaluator = map.look_up(record.Id);
            qItem* item = evaluator != nullptr ? evaluator->item.get() : nullptr;
            if (!record.is_available(item, nullptr))
                continue;
            if (document != nullptr)
                document->GetOperationStatistics().OnOperationShown(record.Id);
            if (HoldsBack(record.Id, document))
                ++m_hidden;
            else
                AddOperationButton(record, map);
            continue;
        }
        auto sub_group = std::make_unique<CSubGroup>(nullptr, record, map, m_toolbar);
        const bool hidden = sub_group->GetState() == state_hidden;
        m_toolbar->AddSubGroup(std::move(sub_group));
        if (hidden) {
            // The next record is passed over; a section at level 0 passes over its deeper members and
            // then the first record back at level 0.
            ++i;
            if (record.is_submenu() && record.level == 0)
                while (i < count && operations[i].level > 0)
                    ++i;
        }
        if (i < count - 1)
            m_buttons.push_back(nullptr);
    }
    if (!m_buttons.empty() && m_buttons.back() == nullptr)
        m_buttons.pop_back();
    if (m_hidden > 0)
        AddMoreOperationsButton();
}

CToolbarButton* CToolsGroup::MakeButton(Multicontext_evaluator* evaluator, long id,
                                        const std::string& caption) {
    auto button = std::make_unique<CToolbarButton>(evaluator, id, m_toolbar);
    button->SetFaceColor(m_toolbar->GetBackground());
    button->SetDocument(m_toolbar->GetDocument());
    if (!button->Create(caption, WS_CHILD | WS_TABSTOP, RECT{0, 0, 22, 22}, m_toolbar, 1))
        return nullptr;
    m_buttons.push_back(std::move(button));
    return m_buttons.back().get();
}

namespace {

// The button's look: a face button whose action text has three parts.
void describe(CToolbarButton& button) {
    const long info[6] = {0, 0, 0, 3, 0, 4};
    button.SetButtonInfo(info, "", "");
}

// A button's width follows its content: a picture's, or the caption's when the icon has none.
void fit(CToolbarButton& button) {
    ::SetWindowPos(button.GetSafeHwnd(), nullptr, 0, 0, button.GetFittedWidth(), context_toolbar::button_size,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void CToolsGroup::AddOperationButton(const User_operation_info& record, Operation_id_to_item& map) {
    Multicontext_evaluator* evaluator = map.look_up(record.Id);
    if (evaluator == nullptr)
        return;
    CToolbarButton* button =
        MakeButton(evaluator, record.Id, context_toolbar::evaluate_caption(record.Caption, evaluator));
    if (button == nullptr)
        return;
    button->SetDataExpression(record.SourceExpression);
    button->SetActionCode(record.Expression);
    button->SetStateExpression(record.StateExpression);
    button->SetIconExpression(!record.IconExpr.empty() ? record.IconExpr : std::to_string(record.IconKey));
    button->SetPictureKey(record.IconExpr.empty() ? record.IconKey : 0);
    describe(*button);
    button->link(server_of(*evaluator), 0, 0);
    fit(*button);
    button->UpdateState(false);
}

void CToolsGroup::AddMoreOperationsButton() {
    CToolbarButton* button = MakeButton(nullptr, 0, " >> ");
    if (button == nullptr)
        return;
    button->SetActionCode("ShowMoreOperations()");
    describe(*button);
    // The button acts on the item the frame's property explorer shows ("self" of its data-binding part).
    qItem* explored = nullptr;
    if (CFitClient* explorer = QueryFrameExplorer(m_toolbar)) {
        variant self;
        if (explorer->Evaluate(self, "self", "ShowMoreOperations", 0x20) != 0 &&
            self.GetType() == variant::vt_item)
            explored = self.GetItem();
    }
    button->link(explored != nullptr && !explored->is_deleted()
                     ? CEntityDocItem::CreateItemCommunicator(explored)
                     : nullptr,
                 0, 0);
    fit(*button);
    button->UpdateState(false);
}

void CToolsGroup::BuildFromOperationArray(TOperationArray& operations) {
    m_hidden = 0;
    auto* document = dynamic_cast<CRureVevDoc*>(m_toolbar->GetDocument());
    const auto kind_of = [](const SOperInfo& info) -> long {
        qItem* item = info.GetItem();
        if (item == nullptr || item->is_deleted())
            return -1;
        return info.GetInfo().Kind;
    };
    const std::size_t count = operations.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SOperInfo& info = operations[i];
        const long kind = kind_of(info);
        if (kind < 0) {
            m_buttons.push_back(nullptr);
            continue;
        }
        if (kind == User_operation_info::kind_group || kind == User_operation_info::kind_submenu) {
            auto sub_group = std::make_unique<CSubGroup>(nullptr, info, m_toolbar);
            const bool hidden = sub_group->GetState() == state_hidden;
            m_toolbar->AddSubGroup(std::move(sub_group));
            if (hidden) {
                const int level = info.GetInfo().level;
                if (kind == User_operation_info::kind_group) {
                    // Up to the next group header of the same level that shows.
                    while (i + 1 < count && operations[i + 1].GetInfo().level >= level) {
                        const SOperInfo& next = operations[i + 1];
                        if (next.GetInfo().level == level &&
                            next.GetInfo().Kind == User_operation_info::kind_group && next.getState() == 0)
                            break;
                        ++i;
                    }
                } else if (level == 0) {
                    while (i + 1 < count && operations[i + 1].GetInfo().level >= 1)
                        ++i;
                }
            }
            if (i + 1 < count)
                m_buttons.push_back(nullptr);
            continue;
        }
        if (!info.IsAvailable())
            continue;
        if (document != nullptr)
            document->GetOperationStatistics().OnOperationShown(info.GetOperationId());
        if (HoldsBack(info.GetOperationId(), document))
            ++m_hidden;
        else
            AddOperationButtonFromInfo(info);
    }
    if (!m_buttons.empty() && m_buttons.back() == nullptr)
        m_buttons.pop_back();
    if (m_hidden > 0)
        AddMoreOperationsButton();
}

void CToolsGroup::AddOperationButtonFromInfo(const SOperInfo& info) {
    // The item's text goes into the composed scripts as a string literal, never as script.
    const std::string x = context_toolbar::quoted(info.getGetItemStr().str());
    std::string icon = "self.GetContextOperationIcon()";
    try {
        Target_vm_commander commander;
        const Value self = kernel::binding::item_value(info.GetItem());
        if (!kernel::script::to_text(commander.evaluate_ui("self.IconExpr", self)).empty())
            icon = "self.GetIconKey4Item (" + x + ")";
    } catch (const std::exception&) {
    }
    CToolbarButton* button = MakeButton(nullptr, info.GetOperationId(), info.GetCaption());
    if (button == nullptr)
        return;
    button->SetIconExpression(icon);
    button->SetDataExpression("if self.IsCheckBoxStyle() then self.GetCheckFlag(" + x + ") else 0 end if");
    button->SetActionCode("self.Execute(" + x + ")");
    button->SetStateExpression("if ((self.IconKey = 0 or self.Icon = null) and " + icon + "= 0) or " + x +
                               "= null then CS_HIDDEN else self.EvalState(" + x + ") end if");
    describe(*button);
    button->link(CEntityDocItem::CreateItemCommunicator(info.GetItem()), 0, 0);
    fit(*button);
    button->UpdateState(false);
}

void CToolsGroup::ClearButtons() {
    for (auto& button : m_buttons)
        if (button != nullptr && button->GetSafeHwnd() != nullptr)
            button->DestroyWindow();
    m_buttons.clear();
}

SIZE CToolsGroup::GetSize(bool trimmed) const {
    const LONG width = static_cast<LONG>(m_buttons.size()) * context_toolbar::row_step;
    return SIZE{trimmed ? width - context_toolbar::button_gap : width, context_toolbar::button_size};
}
