#include "script_ide/Watch_list.h"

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
} // namespace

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
    return kernel::script::values_equal(m_current, m_previous) ? 0 : 255;
}

std::string CFitBasicWatchServer::value_text() const {
    switch (m_current.type()) {
    case Vt::item: {
        kernel::script::Script_object* o = m_current.object();
        if (!o)
            return "NULL";
        const std::string type = o->type_name();
        return type.empty() ? "{...}" : type;
    }
    case Vt::null:
        return "NULL";
    case Vt::date:
        return date_text(m_current.raw_minutes());
    default:
        return kernel::script::to_text(m_current);
    }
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
                     std::make_unique<CFitBasicWatchServer>(this, count + 1, expression));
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
    for (std::size_t i = 0; i < m_watches.size(); ++i)
        if (m_watches[i]->GetExpression() == expression)
            return static_cast<int>(i);
    return -1;
}

CFitBasicWatchServer* CFitBasicWatchSetServer::watch(int index) const {
    return index >= 0 && index < GetPropertiesCount() ? m_watches[static_cast<std::size_t>(index)].get()
                                                      : nullptr;
}

void CFitBasicWatchSetServer::Evaluate() {
    if (!m_pMachine)
        return;
    for (auto& w : m_watches) {
        if (w->GetExpression().empty()) {
            w->SetValue(Value());
            continue;
        }
        try {
            auto code =
                kernel::script::parse_script(w->GetExpression(), kernel::script::Parse_mode::expression);
            w->SetValue(m_pMachine->evaluate_here(*code));
        } catch (const basic_exeption& e) {
            w->SetValue(Value::from_text(e.what()));
        }
    }
}

bool CFitBasicWatchSetServer::GetVData(std::string& text, int& number, int data_index, int row) const {
    const CFitBasicWatchServer* w = row >= 0 ? watch(row) : nullptr;
    switch (data_index) {
    case data_expression:
    case data_title:
        if (row == -1)
            text = "Watches";
        else if (w)
            text = w->GetExpression();
        else
            return false;
        return true;
    case data_value:
        if (row == -1)
            text.clear();
        else if (w)
            text = w->value_text();
        else
            return false;
        return true;
    case data_colour:
        number = row == -1 || !w ? 0 : w->GetChangeColour();
        return true;
    case data_nine:
        number = 9;
        return true;
    default:
        return false;
    }
}
