#include "script_ide/Watch_list.h"

#include "vqcore/string_collate.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_parser.h"
#include "win32/win32_user.h"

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

// A text answer in the kind of the receiving value; a kind a text cannot become raises error 50.
void text_into(Value& receiver, const std::string& text) {
    switch (receiver.type()) {
    case Vt::empty:
    case Vt::null:
    case Vt::text:
        receiver = Value::from_text(text);
        return;
    case Vt::long_:
        receiver = Value::from_long(kernel::script::to_long(Value::from_text(text)));
        return;
    case Vt::number:
        receiver = Value::from_number(kernel::script::to_double(Value::from_text(text)));
        return;
    default:
        throw_basic_exeption(kernel::script::err_type, "Type mismatch");
    }
}

// A number answer in the kind of the receiving value (true for a boolean).
void number_into(Value& receiver, int number) {
    switch (receiver.type()) {
    case Vt::boolean:
        receiver = Value::from_bool(number != 0);
        return;
    case Vt::number:
        receiver = Value::from_number(number);
        return;
    case Vt::text:
        receiver = Value::from_text(std::to_string(number));
        return;
    default:
        receiver = Value::from_long(number);
    }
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
    try {
        return kernel::script::values_equal(m_current, m_previous) ? 0 : 255;
    } catch (const basic_exeption&) {
        return 255; // values of kinds that do not compare differ
    }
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

Watch_access CFitBasicWatchServer::GetDataInfo(int data_index) {
    switch (data_index) {
    case CFitBasicWatchSetServer::data_expression:
    case CFitBasicWatchSetServer::data_title:
    case CFitBasicWatchSetServer::data_value:
        return Watch_access::writable;
    default:
        return Watch_access::base;
    }
}

bool CFitBasicWatchServer::SetVData(const Value& value, int data_index, int row) {
    if (row == -1 || (data_index != CFitBasicWatchSetServer::data_expression &&
                      data_index != CFitBasicWatchSetServer::data_title))
        return false;
    m_strExpression = kernel::script::to_text(value);
    return true;
}

bool CFitBasicWatchServer::OnPageRequest(unsigned kind, int level, std::vector<long long>& pages) {
    if (kind == CFitBasicWatchSetServer::request_level)
        return level == 1 || level == 2;
    if (kind != 0xE00000 && kind != 0xE00001)
        return false;
    pages.push_back(CFitBasicWatchSetServer::watch_page);
    return true;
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

CFitBasicWatchServer* CFitBasicWatchSetServer::GetProperty(int index) const {
    return index >= 0 && index < GetPropertiesCount() ? m_watches[static_cast<std::size_t>(index)].get()
                                                      : nullptr;
}

Watch_access CFitBasicWatchSetServer::GetDataInfo(int data_index) {
    switch (data_index) {
    case data_expression:
    case data_title:
        return Watch_access::writable;
    case data_value:
        return Watch_access::read_only;
    default:
        return Watch_access::base;
    }
}

bool CFitBasicWatchSetServer::SetVData(const Value& value, int data_index, int row) {
    if (data_index != data_expression && data_index != data_title)
        return false;
    if (row == -1)
        return true;
    CFitBasicWatchServer* w = GetProperty(row);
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

bool CFitBasicWatchSetServer::GetVData(Value& value, int data_index, int row) const {
    const CFitBasicWatchServer* w = row >= 0 ? GetProperty(row) : nullptr;
    if (row != -1 && !w && data_index != data_nine)
        return false;
    switch (data_index) {
    case data_expression:
    case data_title:
        text_into(value, row == -1 ? std::string("Watches") : w->GetExpression());
        return true;
    case data_value:
        text_into(value, row == -1 ? std::string() : w->value_text());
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
    if (CFitBasicWatchServer* w = GetProperty(selected_row))
        return w->OnPageRequest(kind, level, pages);
    pages.push_back(watch_page);
    return true;
}

bool CFitBasicWatchSetServer::OnKeyDown(unsigned key, int focused_row) {
    if (key == VK_DELETE)
        return RemoveWatch(focused_row + 1);
    if (key == VK_F3)
        return AddWatch(std::string(), true, focused_row);
    return false;
}
