#include "shell/message_boxes.h"

#include "assistance/User_assistance_center.h"
#include "desktop/CSystemTrayNotifier.h"
#include "desktop/User_informer_win32.h"
#include "document/CRureVevDoc.h"
#include "document/build_output.h"
#include "shell/CMainFrame.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "qvm_os/qvm_tss.h"
#include "shell/Tooltip_list.h"
#include "shell/app_startup.h"
#include "shell/product_texts.h"
#include "vqcore/informer.h"
#include "vqframe/CFocusState.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_kernel.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace shell {
namespace {

// Holds the product title in the application's name and the focus, for one box.
class Box_scope {
public:
    explicit Box_scope(CWinApp& app) : m_app(app), m_focus(true), m_previous_name(app.m_pszAppName) {
        m_app.m_pszAppName = get_product_title();
    }
    ~Box_scope() {
        std::free(const_cast<char*>(m_app.m_pszAppName));
        m_app.m_pszAppName = m_previous_name;
    }
    Box_scope(const Box_scope&) = delete;
    Box_scope& operator=(const Box_scope&) = delete;

private:
    CWinApp& m_app;
    CFocusState m_focus; // gives the focus back as the box ends
    LPCTSTR m_previous_name;
};

// A thread that runs scripts shows its boxes through the informer, which moves them to the thread that
// may show them.
bool runs_scripts() {
    const Qarta_data_record* record = qarta_data.get();
    return record != nullptr && record->kernel_thread != nullptr;
}

} // namespace

int app_message_box(CWinApp& app, LPCTSTR prompt, UINT type, UINT help_id, bool quiet) {
    if (quiet)
        return 0;
    Box_scope scope(app);
    if (runs_scripts())
        return static_cast<int>(
            informer->thread_message_box(prompt != nullptr ? prompt : "", static_cast<long>(type)));
    return app.CWinApp::DoMessageBox(prompt, type, help_id);
}

namespace {
// Lives as long as the process: reports may come while static objects are destroyed.
User_informer_win32* t_screen_informer = nullptr;
} // namespace

void install_screen_informer() {
    if (t_screen_informer == nullptr)
        t_screen_informer = new User_informer_win32(!detail::running_headless());
    User_informer_win32* screen = t_screen_informer;
    screen->set_caption(get_product_info_text(3).str());
    // Tips wait in the program's tooltip list for their delay; the next real mouse move closes them.
    screen->set_tip_list({[](int id, const std::string& text, POINT at, DWORD delay_ms) {
                              Tooltip_list::instance().show(id, static_cast<std::int32_t>(delay_ms), at.x,
                                                            at.y, vq_string(text));
                          },
                          [](int id) { Tooltip_list::instance().close(id); },
                          [] { Tooltip_list::instance().hide_all(); }});
    // Progress and tray requests need the user assistance: refused once its centre has gone, or when
    // it cannot start its threads.
    screen->set_assistance_check([] {
        using User_assistance::User_assistance_center;
        if (!User_assistance_center::assistance_enabled())
            return false;
        User_assistance_center* centre = User_assistance_center::instance();
        return centre == nullptr || (centre->ensure_assistant_thread() && centre->ensure_animator_thread());
    });
    // The animator owns the progress frame and the tray balloon: the requests go to it.
    screen->set_frames_thread(&User_assistance::post_to_animator);
    // The error indicator's notifications show in the active project's output window.
    screen->set_notifications_view([](int kinds, int, unsigned char, short) {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (CRureVevDoc* doc = frame != nullptr ? frame->GetProjectDocument() : nullptr)
            vqdoc::ShowSystemNotifications(*doc, kinds);
    });
    screen->attach_windows();
    set_informer(screen);

    // A project's tray messages run their expressions in the project and bring its window up.
    Tray_document_host tray;
    auto run = [](void* document, const std::string& expression) -> long {
        auto* doc = static_cast<CRureVevDoc*>(document);
        kernel::script::Value result;
        if (doc == nullptr || expression.empty() || !doc->NoncontextEvaluate(result, expression))
            return 0;
        return kernel::script::to_long(result);
    };
    // On the message's item while it lives; in the project when it has gone.
    tray.evaluate = [run](const CMessageInfo& m) -> long {
        auto* doc = static_cast<CRureVevDoc*>(m.document);
        qItem* item = m.item.get();
        if (doc == nullptr || item == nullptr || m.clickScript.empty())
            return run(m.document, m.clickScript);
        Qvm_interpreter* vm = doc->GetBasicInterpreter();
        const kernel::script::Value self = vm->GetSelfRef();
        vm->SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(item)));
        kernel::script::Value result;
        const bool ok = vm->Evaluate(result, m.clickScript, VM_EVALUATE);
        vm->SetSelfRef(self);
        return ok ? kernel::script::to_long(result) : 0;
    };
    tray.run_close_expression = [run](void* document, const std::string& expression) {
        run(document, expression);
    };
    // The project's window comes to the top; its view makes the project the active one.
    tray.show_document = [](void* document) {
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()); frame && document)
            frame->ShowDocumentFrame(static_cast<CRureVevDoc*>(document));
    };
    // The icon's menu: the menu manager fills it from the project's definition; a choice reaches the
    // main window as an ordinary command.
    tray.track_menu = [](void*, const std::string& definition, POINT at) {
        CWnd* main = AfxGetMainWnd();
        HMENU popup = ::CreatePopupMenu();
        menu_manager.prepareTrayMenu(popup, definition);
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0,
                         main != nullptr ? main->GetSafeHwnd() : nullptr, nullptr);
        ::DestroyMenu(popup);
    };
    CSystemTrayNotifier::SetHost(std::move(tray));
}

void release_screen_informer_windows() {
    if (t_screen_informer != nullptr)
        t_screen_informer->release_windows();
}

} // namespace shell
