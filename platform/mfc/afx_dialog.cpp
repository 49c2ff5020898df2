#include "mfc/afx_dialog.h"

#include "mfc/afx_app.h"
#include "mfc/afx_exception.h"
#include "mfc/afx_resource.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOKCommand)
ON_COMMAND(IDCANCEL, OnCancelCommand)
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

// Comma-separated fields of a statement; quoted fields keep their commas.
std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                cur += '"';
                ++i;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (c == ',' && !quoted) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    for (std::string& f : out) {
        const auto b = f.find_first_not_of(" \t");
        const auto e = f.find_last_not_of(" \t");
        f = b == std::string::npos ? std::string() : f.substr(b, e - b + 1);
    }
    return out;
}

bool number(const std::string& s, long& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    if (*end == '\0')
        return true;
    const unsigned long u = std::strtoul(s.c_str(), &end, 0);
    out = static_cast<long>(static_cast<LONG>(u));
    return *end == '\0';
}

struct Item {
    std::string cls;
    std::string text;
    int id = 0;
    DWORD style = 0;
    RECT du{};
};

struct Layout {
    RECT du{};
    std::string caption;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    std::vector<Item> items;
};

// FALSE when a statement is malformed: the dialog is refused rather than shown half made.
bool parse(const std::string& text, Layout& out) {
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        const auto b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos)
            continue;
        line = line.substr(b);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (first) {
            first = false;
            auto f = fields(line);
            long v[4];
            if (f.size() != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (!number(f[i], v[i]))
                    return false;
            out.du = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                          static_cast<LONG>(v[1] + v[3])};
            continue;
        }
        const auto space = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        auto f = fields(rest);
        if (keyword == "CAPTION") {
            out.caption = f.empty() ? std::string() : f[0];
            continue;
        }
        if (keyword == "STYLE") {
            long v = 0;
            if (f.empty() || !number(f[0], v))
                return false;
            out.style = static_cast<DWORD>(v) | WS_POPUP;
            continue;
        }
        if (keyword == "FONT")
            continue;
        Item item;
        std::size_t at = 0;
        auto take_number = [&](long& v) { return at < f.size() && number(f[at++], v); };
        long id = 0;
        long style = 0;
        long r[4];
        struct Kind {
            const char* keyword;
            const char* cls;
            DWORD style;
            bool hasText;
        };
        static const Kind kinds[] = {
            {"PUSHBUTTON", WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", WC_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, true},
            {"LTEXT", WC_STATIC, SS_LEFT, true},
            {"CTEXT", WC_STATIC, SS_CENTER, true},
            {"RTEXT", WC_STATIC, SS_RIGHT, true},
            {"GROUPBOX", WC_BUTTON, BS_GROUPBOX, true},
            {"CHECKBOX", WC_BUTTON, BS_CHECKBOX | WS_TABSTOP, true},
            {"AUTOCHECKBOX", WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, true},
            {"RADIOBUTTON", WC_BUTTON, BS_AUTORADIOBUTTON, true},
            {"EDITTEXT", WC_EDIT, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, false},
            {"LISTBOX", WC_LISTBOX, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, false},
            {"COMBOBOX", WC_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, false},
        };
        if (keyword == "CONTROL") {
            if (f.size() < 8)
                return false;
            item.text = f[0];
            at = 1;
            if (!take_number(id))
                return false;
            item.cls = f[at++];
            if (!take_number(style))
                return false;
            item.style = static_cast<DWORD>(style);
        } else {
            const Kind* kind = nullptr;
            for (const Kind& k : kinds)
                if (keyword == k.keyword)
                    kind = &k;
            if (kind == nullptr)
                return false;
            item.cls = kind->cls;
            item.style = kind->style;
            if (kind->hasText)
                item.text = f.empty() ? std::string() : f[at++];
            if (!take_number(id))
                return false;
        }
        for (long& v : r)
            if (!take_number(v))
                return false;
        if (keyword != "CONTROL" && at < f.size() && number(f[at], style))
            item.style |= static_cast<DWORD>(style);
        item.id = static_cast<int>(id);
        item.du = RECT{static_cast<LONG>(r[0]), static_cast<LONG>(r[1]), static_cast<LONG>(r[0] + r[2]),
                       static_cast<LONG>(r[1] + r[3])};
        out.items.push_back(item);
    }
    return !first;
}

RECT to_pixels(const RECT& du) {
    const LONG units = ::GetDialogBaseUnits();
    const int bx = std::max(1, static_cast<int>(LOWORD(units)));
    const int by = std::max(1, static_cast<int>(HIWORD(units)));
    return RECT{du.left * bx / 4, du.top * by / 8, du.right * bx / 4, du.bottom * by / 8};
}

} // namespace

namespace {

// The controls of a template inside `parent`; the first tab stop is returned.
HWND create_controls(HWND parent, const std::vector<Item>& items, UINT& defId) {
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HWND firstTab = nullptr;
    for (const Item& item : items) {
        const RECT r = to_pixels(item.du);
        HWND h = ::CreateWindowExA(
            item.cls == WC_EDIT ? WS_EX_CLIENTEDGE : 0, item.cls.c_str(), item.text.c_str(),
            item.style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(item.id))), nullptr, nullptr);
        if (h == nullptr)
            continue;
        ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && item.cls == WC_BUTTON)
            defId = static_cast<UINT>(item.id);
        if (firstTab == nullptr && (item.style & WS_TABSTOP) != 0)
            firstTab = h;
    }
    return firstTab;
}

} // namespace

namespace mfc::detail {

CString dialog_template_caption(UINT nIDTemplate) {
    std::size_t bytes = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::dialog, nIDTemplate, bytes);
    Layout layout;
    if (data == nullptr || !parse(std::string(reinterpret_cast<const char*>(data), bytes), layout))
        return CString();
    return CString(layout.caption.c_str());
}

BOOL create_template_controls(HWND parent, UINT nIDTemplate, SIZE& size, CString* caption) {
    std::size_t bytes = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::dialog, nIDTemplate, bytes);
    Layout layout;
    if (parent == nullptr || data == nullptr ||
        !parse(std::string(reinterpret_cast<const char*>(data), bytes), layout))
        return FALSE;
    const RECT r = to_pixels(layout.du);
    size = SIZE{r.right - r.left, r.bottom - r.top};
    if (caption != nullptr)
        *caption = layout.caption.c_str();
    UINT defId = 0;
    create_controls(parent, layout.items, defId);
    return TRUE;
}

} // namespace mfc::detail

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

BOOL CDialog::CreateFromTemplate(CWnd* pParentWnd) {
    std::size_t size = 0;
    const unsigned char* data = mfc::rc::find_blob(mfc::rc::dialog, m_nIDTemplate, size);
    Layout layout;
    if (data == nullptr || !parse(std::string(reinterpret_cast<const char*>(data), size), layout))
        return FALSE;
    RECT client = to_pixels(layout.du);
    RECT frame = client;
    ::AdjustWindowRectEx(&frame, layout.style, FALSE, WS_EX_DLGMODALFRAME);
    HWND owner = mfc::detail::hwnd_of(pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd());
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    if (!CWnd::CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, cls, layout.caption.c_str(),
                        layout.style & ~static_cast<DWORD>(WS_VISIBLE), frame.left, frame.top,
                        frame.right - frame.left, frame.bottom - frame.top, owner, nullptr))
        return FALSE;
    UINT defId = 0;
    HWND firstTab = create_controls(m_hWnd, layout.items, defId);
    if (defId != 0)
        m_nDefID = defId;
    CenterWindow(pParentWnd);
    if (OnInitDialog() && firstTab != nullptr)
        ::SetFocus(firstTab);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = false;
    if (!CreateFromTemplate(pParentWnd))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    m_bModal = true;
    m_nModalResult = -1;
    // The dialog is owned by the top-level window above its parent (or the application's last active
    // popup when none is given): that is the window a modal loop must disable, never a child of it.
    CWnd* parent = GetSafeOwner(m_pParentWnd);
    HWND owner = mfc::detail::hwnd_of(parent);
    if (!CreateFromTemplate(parent))
        return -1;
    const bool ownerEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerEnabled)
        ::EnableWindow(owner, FALSE);
    ShowWindow(SW_SHOW);
    const int result = m_hWnd != nullptr && (m_nFlags & WF_CONTINUEMODAL) == 0 && m_nModalResult != -1
                           ? m_nModalResult // ended during OnInitDialog
                           : RunModalLoop(MLF_SHOWONIDLE);
    mfc::detail::finish_modal(*this, owner, ownerEnabled);
    return result;
}

void CDialog::EndDialog(int nResult) {
    if (m_bModal) {
        EndModalLoop(nResult);
        m_nModalResult = nResult;
    } else {
        ShowWindow(SW_HIDE);
        m_nModalResult = nResult;
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return; // the field at fault has the focus again
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
void CDialog::OnClose() {
    OnCancel();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return ::IsDialogMessageA(m_hWnd, pMsg);
    return FALSE;
}

// ---- Data exchange ----------------------------------------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd != nullptr)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h))
        AfxThrowNotSupportedException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const int n = ::GetWindowTextLengthA(h);
        ::GetWindowTextA(h, value.GetBuffer(n), n + 1);
        value.ReleaseBuffer();
    } else {
        ::SetWindowTextA(h, value);
    }
}

namespace {
template <class T> void exchange_number(CDataExchange* pDX, int nIDC, T& value, const char* format) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format(format, value);
        ::SetWindowTextA(h, s);
        return;
    }
    CString s;
    const int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, s.GetBuffer(n), n + 1);
    s.ReleaseBuffer();
    s.Trim();
    // Decimal digits only ("010" is ten), and a number the member cannot hold is refused like one
    // that is not a number: it must not wrap.
    const std::string text = s.str();
    long long parsed = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    if (first == last || ec != std::errc() || end != last ||
        parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
        parsed > static_cast<long long>(std::numeric_limits<T>::max())) {
        AfxMessageBox("Scrivi un numero intero.", MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    value = static_cast<T>(parsed);
}
} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    exchange_number(pDX, nIDC, value, "%d");
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    exchange_number(pDX, nIDC, value, "%u");
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND first = pDX->PrepareCtrl(nIDC);
    auto is_radio = [](HWND h) {
        const auto type = static_cast<DWORD>(::GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
        return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    };
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int place = 0;
    for (HWND h = first; h != nullptr && is_radio(h); h = ::GetWindow(h, GW_HWNDNEXT), ++place) {
        if (h != first && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP))
            break;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED && value < 0)
                value = place;
        } else {
            ::SendMessageA(h, BM_SETCHECK, place == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_hWndLastControl != nullptr && pDX->m_bEditLastControl)
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    if (value.GetLength() > nChars) {
        CString text;
        text.Format("Scrivi al massimo %d caratteri.", nChars);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format("Scrivi un numero intero tra %u e %u.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}
