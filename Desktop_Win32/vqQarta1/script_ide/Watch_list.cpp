#include "script_ide/Watch_list.h"

#include "figura/CEntityDocItem.h"
#include "vqcore/string_collate.h"
#include "vqcore/vq_exception.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"

#include <cstdio>

using kernel::script::Value;
using kernel::script::Vt;

namespace {

std::string date_text(std::int64_t m) {
    using kernel::script::date_minutes;
    int lo = 1, hi = 9999;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (date_minutes(mid, 1, 1) <= m)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int year = lo;
    int month = 1;
    while (month < 12 && date_minutes(year, month + 1, 1) <= m)
        ++month;
    const std::int64_t rest = m - date_minutes(year, month, 1);
    const int day = static_cast<int>(rest / 1440) + 1;
    const int minutes = static_cast<int>(rest % 1440);
    char buf[64]; // room for any five numbers
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d  %02d:%02d", year, month, day, minutes / 60, minutes % 60);
    return buf;
}

// A text answer in the kind of the receiving value: texts, dates, time spans, numbers and memory take
// it converted; any other kind raises the variant error 50.
void text_into(variant& receiver, const std::string& text) {
    const variant source{vq_string(std::string_view(text))};
    switch (receiver.GetType()) {
    case variant::vt_empty:
    case variant::vt_null:
    case variant::vt_string:
        receiver = source;
        return;
    case variant::vt_date:
    case variant::vt_span:
    case variant::vt_number:
    case variant::vt_currency:
        receiver.AssignKeepType(source);
        return;
    case variant::vt_memory:
        receiver.SetMemory(vq_memory(text.data(), text.size(), vq_memory::type_text));
        return;
    default:
        source._Throw(variant_error::type_mismatch);
    }
}

// A value answer: a text goes into the kind of the receiving value, every other value as it is.
void value_into(variant& receiver, const variant& value) {
    if (value.GetType() == variant::vt_string)
        text_into(receiver, std::string(value.GetString().view()));
    else
        receiver = value;
}

// A number answer in the kind of the receiving value (true for a boolean).
void number_into(variant& receiver, int number) {
    switch (receiver.GetType()) {
    case variant::vt_bool:
        receiver.SetBool(number != 0);
        return;
    case variant::vt_empty:
    case variant::vt_null:
        receiver = variant(number);
        return;
    default:
        receiver.AssignKeepType(variant(number));
    }
}

} // namespace

CFitBasicWatchServer::CFitBasicWatchServer(CFitBasicWatchSetServer* set,
                                           kernel::script::Script_machine* interpreter, int row,
                                           std::string expression)
    : CFitServer(1, -1, 0, 0, 0), m_nRow(row), m_pInterpreter(interpreter), m_pSet(set),
      m_strExpression(std::move(expression)) {}

CFitBasicWatchServer::~CFitBasicWatchServer() {
    m_current = Value();
    m_previous = Value();
    m_strExpression.clear();
}

void CFitBasicWatchServer::SetValue(const Value& v) {
    m_previous = m_current;
    m_current = v;
}

int CFitBasicWatchServer::GetChangeColour() const {
    if (m_current.type() == Vt::text && m_current.is_invalid())
        return 255;
    if (m_current.type() == Vt::empty &&
        (m_previous.type() == Vt::empty || (m_previous.type() == Vt::text && m_previous.raw_text().empty()) ||
         (m_previous.is_numeric() && kernel::script::to_double(m_previous) == 0)))
        return 0;
    if (m_current.type() != m_previous.type())
        return 255;
    try {
        return kernel::script::values_equal(m_current, m_previous) ? 0 : 255;
    } catch (const basic_exeption&) {
        return 255; // values of kinds that do not compare differ
    }
}

variant CFitBasicWatchServer::shown_value() const {
    const auto text = [](const std::string& t) { return variant(vq_string(std::string_view(t))); };
    switch (m_current.type()) {
    case Vt::item: {
        kernel::script::Script_object* o = m_current.object();
        if (!o)
            return text("NULL");
        if (qItem* item = kernel::binding::object_item(o)) {
            if (!CEntityDocItem::CreateItemCommunicator(item) || !item->get_type())
                return text("{...}");
            return text(item->get_type()->GetName());
        }
        // A script's own object (a name table, an object of a script type) shows its type's name.
        const std::string type = o->type_name();
        return text(type.empty() ? "{...}" : type);
    }
    case Vt::null:
        return text("NULL");
    case Vt::date:
        return text(date_text(m_current.raw_minutes()));
    default:
        try {
            return kernel::binding::to_variant(m_current);
        } catch (const basic_exeption&) {
            return text(kernel::script::to_text(m_current));
        }
    }
}

int CFitBasicWatchServer::GetDataInfo(CFitDataInfo& info, long index) {
    switch (index) {
    case CFitBasicWatchSetServer::data_expression:
    case CFitBasicWatchSetServer::data_title:
    case CFitBasicWatchSetServer::data_value:
        info.m_bEnabled = true;
        info.m_bReadOnly = false;
        return 1;
    default:
        return CFitServer::GetDataInfo(info, index);
    }
}

bool CFitBasicWatchServer::SetVData(const variant& value, long data_index, long row) {
    if (row == -1 || (data_index != CFitBasicWatchSetServer::data_expression &&
                      data_index != CFitBasicWatchSetServer::data_title))
        return false;
    m_strExpression = std::string(value.ToString().view());
    return true;
}

CEntityDocItem* CFitBasicWatchServer::expanded_item() const {
    if (m_current.type() != Vt::item || m_current.is_invalid() || !m_current.object())
        return nullptr;
    qItem* item = kernel::binding::object_item(m_current.object());
    return item ? CEntityDocItem::CreateItemCommunicator(item) : nullptr;
}

int CFitBasicWatchServer::GetPropertiesCount() {
    CEntityDocItem* c = expanded_item();
    qItem* item = c ? c->GetQItem() : nullptr;
    return item && item->get_type() ? item->get_type()->get_members_count() : 0;
}

long CFitBasicWatchServer::GetProperty(int index) {
    return index >= 0 && index < GetPropertiesCount() ? index : -1;
}

int CFitBasicWatchServer::GetVData(variant& out, long index) {
    CEntityDocItem* c = expanded_item();
    if (!c)
        return 0;
    if (index == CFitBasicWatchSetServer::data_expression)
        index = CFitBasicWatchSetServer::data_title;
    return c->GetVData(out, index);
}

bool CFitBasicWatchServer::OnPageRequest(unsigned kind, int level, std::vector<long long>& pages) {
    if (kind == CFitBasicWatchSetServer::request_level)
        return level == 1 || level == 2;
    if (kind != 0xE00000 && kind != 0xE00001)
        return false;
    pages.push_back(CFitBasicWatchSetServer::watch_page);
    return true;
}

CFitBasicWatchSetServer::CFitBasicWatchSetServer(kernel::script::Script_machine* interpreter, long value)
    : CFitServer(1, -1, 0, 0, 0), m_pInterpreter(interpreter), m_nValue(value) {
    m_watches.reserve(8);
}

CFitBasicWatchSetServer::~CFitBasicWatchSetServer() {
    m_watches.clear();
}

void CFitBasicWatchSetServer::SetInterpreter(kernel::script::Script_machine* interpreter) {
    m_pInterpreter = interpreter;
    for (auto& w : m_watches)
        w->SetInterpreter(interpreter);
}

void CFitBasicWatchSetServer::renumber() {
    for (std::size_t i = 0; i < m_watches.size(); ++i)
        m_watches[i]->set_row(static_cast<int>(i) + 1);
}

bool CFitBasicWatchSetServer::AddWatch(const std::string& expression, bool, int position) {
    const int count = GetPropertiesCount();
    if (position < 0 || position > count)
        position = count;
    m_watches.insert(m_watches.begin() + position,
                     std::make_unique<CFitBasicWatchServer>(this, m_pInterpreter, count + 1, expression));
    renumber();
    return true;
}

bool CFitBasicWatchSetServer::RemoveWatch(int row) {
    if (row < 1 || row > GetPropertiesCount())
        return false;
    m_watches.erase(m_watches.begin() + (row - 1));
    renumber();
    return true;
}

int CFitBasicWatchSetServer::FindWatch(const std::string& expression) const {
    for (std::size_t i = 0; i < m_watches.size(); ++i) {
        const std::string& e = m_watches[i]->GetExpression();
        if (e.size() == expression.size() && string_collate_fun(e.c_str(), expression.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

CFitBasicWatchServer* CFitBasicWatchSetServer::watch(int index) const {
    return index >= 0 && index < static_cast<int>(m_watches.size())
               ? m_watches[static_cast<std::size_t>(index)].get()
               : nullptr;
}

int CFitBasicWatchSetServer::GetDataInfo(CFitDataInfo& info, long index) {
    switch (index) {
    case data_expression:
    case data_title:
        info.m_bEnabled = true;
        info.m_bReadOnly = false;
        return 1;
    case data_value:
        info.m_bEnabled = true;
        info.m_bReadOnly = true;
        return 1;
    default:
        return CFitServer::GetDataInfo(info, index);
    }
}

bool CFitBasicWatchSetServer::SetVData(const variant& value, long data_index, long row) {
    if (data_index != data_expression && data_index != data_title)
        return false;
    if (row == -1)
        return true;
    CFitBasicWatchServer* w = watch(static_cast<int>(row));
    return w && w->SetVData(value, data_index, row);
}

void CFitBasicWatchSetServer::Evaluate() {
    if (!m_pInterpreter)
        return;
    for (auto& w : m_watches) {
        if (w->GetExpression().empty()) {
            w->SetValue(Value());
            continue;
        }
        try {
            auto code =
                kernel::script::parse_script(w->GetExpression(), kernel::script::Parse_mode::expression);
            w->SetValue(m_pInterpreter->evaluate_here(*code));
        } catch (const basic_exeption& e) {
            w->SetValue(Value::from_text(e.what()));
        }
    }
}

bool CFitBasicWatchSetServer::GetVData(variant& value, long data_index, long row) const {
    const CFitBasicWatchServer* w = row >= 0 ? watch(static_cast<int>(row)) : nullptr;
    if (row != -1 && !w && data_index != data_nine)
        return false;
    switch (data_index) {
    case data_expression:
    case data_title:
        text_into(value, row == -1 ? std::string("Watches") : w->GetExpression());
        return true;
    case data_value:
        if (row == -1)
            text_into(value, std::string());
        else
            value_into(value, w->shown_value());
        return true;
    case data_colour:
        number_into(value, row == -1 ? 0 : w->GetChangeColour());
        return true;
    case data_nine:
        number_into(value, 9);
        return true;
    default:
        return false;
    }
}

bool CFitBasicWatchSetServer::OnPageRequest(unsigned kind, int level, std::vector<long long>& pages,
                                            int selected_row) {
    if (kind == request_level)
        return level == 1;
    if (kind != 0xE00000 && kind != 0xE00001)
        return false;
    if (CFitBasicWatchServer* w = watch(selected_row))
        return w->OnPageRequest(kind, level, pages);
    pages.push_back(watch_page);
    return true;
}

// --- the call stack's columns

CCallStackFactory::CCallStackFactory() {
    InitCustomColumns(2, 0);
    SetDocPortMode(0);
}

void CCallStackFactory::Init(CVQGrid* grid) {
    CVQPortItemFactory::Init(grid);
    if (!grid)
        return;
    grid->SetHeaderColumnsNo(0);
    grid->SetHeaderRowsNo(0);
    ShowColumn(0, 3000, true);
    ShowColumn(1, 0, false);
    grid->RereadRows();
    grid->InvalidateGrid();
}

std::string CCallStackFactory::GetColumnTitle(int column) const {
    return column == 0 ? "Call Stack" : std::string();
}

CVQGridItem* CCallStackFactory::CreateCellItem(int shown, long, Doc_item* item) {
    const int column = ColumnsShownToAll(shown);
    if (column != 0 && column != 1)
        return nullptr;
    auto* cell = new CFitTextGridItem(GetGrid(), RECT{});
    cell->link(dynamic_cast<CFitServer*>(item), 0, 0);
    cell->SetLinkMode(link_mode);
    cell->SetDataIndex(GetColumnData(column));
    return cell;
}

bool CCallStackFactory::UpdateCellItem(int, CVQGridItem* cell, Doc_item* item) {
    auto* text = dynamic_cast<CFitTextGridItem*>(cell);
    if (!text)
        return false;
    text->link(dynamic_cast<CFitServer*>(item), 0, 0);
    return true;
}
