#include "figura/Task_linked_files.h"

#include "figura/gdi_objects.h"
#include "vqcore/variant.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

void Task_linked_files::init(qItem* item, const std::string& expression, long flags) {
    m_nFlags = flags;
    m_files.set_size(0);
    if (!item || item->is_deleted() || expression.empty())
        return;
    std::string text;
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(
            expression, kernel::script::Value::from_object(kernel::binding::item_object(item)));
        const variant value = kernel::binding::to_variant(v);
        if (value.GetType() != variant::vt_string)
            return;
        text = value.GetString().str();
    } catch (const basic_exeption&) {
        return; // no files where the selection cannot be read
    }
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find_first_of(";\n", at);
        const std::string name =
            trimmed(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (!name.empty()) {
            Linked_file_entry entry;
            entry.path = vq_string(name);
            const std::size_t folder = name.find_last_of("/\\");
            entry.title = vq_string(folder == std::string::npos ? name : name.substr(folder + 1));
            entry.number = static_cast<std::uint32_t>(m_files.get_count() + 1);
            entry.flags = static_cast<std::uint32_t>(flags);
            m_files.insert_at(entry);
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

std::vector<std::string> Task_linked_files::files() const {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(m_files.get_count()));
    for (const Linked_file_entry& entry : m_files)
        names.push_back(entry.path.str());
    return names;
}

RECT Task_linked_files::icon_rect(const RECT& bar, bool horizontal, std::size_t index) const noexcept {
    const LONG step = static_cast<LONG>(index) * (icon_width + icon_gap);
    if (horizontal) {
        const LONG top = (bar.top + bar.bottom) / 2 - icon_height / 2;
        const LONG left = bar.right + icon_gap + step;
        return RECT{left, top, left + icon_width, top + icon_height};
    }
    const LONG left = (bar.left + bar.right) / 2 - icon_width / 2;
    const LONG top = bar.bottom + icon_gap + step;
    return RECT{left, top, left + icon_width, top + icon_width};
}

RECT Task_linked_files::get_rect(const RECT& bar, bool horizontal) const noexcept {
    if (empty())
        return RECT{0, 0, 0, 0};
    RECT r = icon_rect(bar, horizontal, 0);
    const RECT last = icon_rect(bar, horizontal, static_cast<std::size_t>(m_files.get_count() - 1));
    ::UnionRect(&r, &r, &last);
    return r;
}

long Task_linked_files::hit_test(POINT point, const RECT& bar, bool horizontal) const noexcept {
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_files.get_count()); ++i) {
        const RECT r = icon_rect(bar, horizontal, i);
        if (::PtInRect(&r, point))
            return static_cast<long>(i + 1);
    }
    return 0;
}

void Task_linked_files::draw(HDC dc, const RECT& bar, bool horizontal) const {
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_files.get_count()); ++i) {
        const RECT r = icon_rect(bar, horizontal, i);
        // A page with its top right corner folded down.
        const LONG fold = 3;
        const POINT page[] = {{r.left, r.top},
                              {r.right - 1 - fold, r.top},
                              {r.right - 1, r.top + fold},
                              {r.right - 1, r.bottom - 1},
                              {r.left, r.bottom - 1}};
        gdi.SetPen(dc, PS_SOLID, 1, RGB(60, 60, 60));
        gdi.SetBrush(dc, RGB(255, 255, 255));
        ::Polygon(dc, page, 5);
        ::MoveToEx(dc, r.right - 1 - fold, r.top, nullptr);
        ::LineTo(dc, r.right - 1 - fold, r.top + fold);
        ::LineTo(dc, r.right - 1, r.top + fold);
    }
}

bool Task_linked_files::on_dbl_click(qItem* item, const std::string& action, long number) const {
    if (number < 1 || number > static_cast<long>(m_files.get_count()) || action.empty() || !item ||
        item->is_deleted())
        return false;
    try {
        Qarta_vm_commander vm;
        vm.set_value("UserInput",
                     kernel::binding::to_value(variant(m_files[static_cast<int>(number - 1)].path.c_str())));
        kernel::script::Value result;
        vm.execute_ui(result, action, kernel::script::Value::from_object(kernel::binding::item_object(item)));
        return true;
    } catch (const basic_exeption&) {
        return false;
    }
}
