#include "vqkernel/iSystem.h"

#include "vqcore/folder_path.h"

#include "vqkernel/kernel_bridges.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/unsaved_items.h"

#include "mfc/afx_app.h"
#include "win32/ctl_common.h"
#include "win32/win32_clipboard.h"

#include <cstring>
#include <string>

namespace {

// Copies `in` with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD;
// answers how many were replaced.
std::size_t mend_utf8(const std::string& in, std::string& out) {
    std::size_t bad = 0;
    out.clear();
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = n != 0 && i + n <= in.size() && !(c == 0xC0 || c == 0xC1 || c > 0xF4);
        for (std::size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && n == 3) {
            const auto c1 = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0); // overlong, surrogate
        } else if (ok && n == 4) {
            const auto c1 = static_cast<unsigned char>(in[i + 1]);
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(in, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++bad;
            ++i;
        }
    }
    return bad;
}

} // namespace

vq_string iSystem::GetUserConfigFolder() const {
    vq_string folder = m_userConfigFolder != nullptr ? m_userConfigFolder() : vq_string();
    if (!folder.IsEmpty())
        return with_separator(folder);
    // The user's application-data folder (made when missing); where even that cannot be had, the
    // temporary folder, so that the answer always names a place.
    char buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, buffer, CSIDL_APPDATA, TRUE)) {
        const DWORD length = GetTempPathA(MAX_PATH, buffer);
        if (length == 0 || length >= MAX_PATH)
            std::strcpy(buffer, "/tmp/");
    }
    return with_separator(vq_string(buffer)) + product_folder;
}

int iSystem::goto_item(qItem* item, long mode, int a, int b) const {
    if (item == nullptr || do_wyrzucenia_przelotka_qkernel_qarta == nullptr)
        return 0;
    return do_wyrzucenia_przelotka_qkernel_qarta->goto_item(item, mode, a, b);
}

int iSystem::popup_item(qItem* item, const vq_string& caption, const vq_string& close_text,
                        const vq_string& third_text, int first_flag, long number, long page_group,
                        int second_flag, long options) const {
    if (item == nullptr || do_wyrzucenia_przelotka_qkernel_qarta == nullptr)
        return 0;
    return do_wyrzucenia_przelotka_qkernel_qarta->popup_item(
        item, caption.str(), close_text.str(), third_text.str(), first_flag != 0, static_cast<int>(number),
        static_cast<int>(page_group), second_flag != 0, static_cast<unsigned>(options));
}

bool iSystem::set_clipboard_text(const vq_string& text) const {
    CWnd* main = AfxGetMainWnd();
    if (!::OpenClipboard(main != nullptr ? main->GetSafeHwnd() : nullptr))
        return false;
    ::EmptyClipboard();
    // Inside the session just opened: the text goes on as the clipboard's plain text.
    win32::detail::clipboard_set_text(text.str());
    ::CloseClipboard();
    return true;
}

int iSystem::msg_box(const vq_string& text, long flags) const {
    return AfxMessageBox(text.c_str(), static_cast<UINT>(flags));
}

long iSystem::save_rights_to_db() const {
    // The model grants its data-access rights in items of its own, which the login's commit has
    // written already; this kernel keeps no separate rights record to write.
    return 0;
}

vq_string iSystem::scan_broken_string_properties(long report, bool repair) const {
    std::string lines;
    for (qType* type : qEngine_resources::instance().get_types()) {
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            for (int no = 0; no < item->property_slots(); ++no) {
                const variant& v = item->get_property(no);
                if (v.GetType() != variant::vt_string)
                    continue;
                std::string mended;
                if (mend_utf8(v.GetString().str(), mended) == 0)
                    continue;
                if (report != 0)
                    lines += type->GetName() + " " + std::to_string(item->get_id_lo()) + ": property " +
                             std::to_string(no) + (repair ? " repaired\n" : " is not valid text\n");
                if (repair) {
                    item->raw_set(no, variant(vq_string(mended)));
                    kernel::unsaved::note(item);
                }
            }
        }
    }
    return vq_string(lines);
}

void iSystem::compile_vorel_gantt_columns(qItem* data_object, const vq_string&, int) const {
    if (data_object == nullptr || data_object->is_deleted())
        return;
    // The data object knows the presentation it serves; `self` is bound, nothing is spliced into the
    // text. Script errors go on to the caller.
    Qarta_vm_commander vm;
    (void)vm.evaluate("self.SetupInitialColumns()", kernel::binding::item_value(data_object), 0x21);
}
