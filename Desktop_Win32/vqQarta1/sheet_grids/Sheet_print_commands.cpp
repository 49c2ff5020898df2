#include "sheet_grids/Sheet_print_commands.h"

#include "controls/Save_file_dialog.h"
#include "print/CMFCPrintingDevice.h"
#include "print/Page_renderer.h"
#include "sheet_view/Sheet_print.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "vqframe/CVQApp.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

namespace {

bool ask_with_save_dialog(HWND owner, const std::string& proposal, std::string& path) {
    const auto dialog = Save_file_dialog::pdf(proposal.c_str(), owner);
    if (dialog->run() != File_dialog::confirmed)
        return false;
    path = dialog->get_file_name();
    return true;
}

void tell_with_message_box(HWND owner, const std::string& text, bool failed) {
    ::MessageBoxA(owner, text.c_str(), "Stampa", MB_OK | (failed ? MB_ICONSTOP : MB_ICONINFORMATION));
}

// Asks the visible windows of the page: the pages they add (or count), or the widest content.
LRESULT ask_page_window(HWND page_window, print::Page_renderer& pages, WPARAM what) {
    struct Asked {
        print::Page_renderer* pages;
        WPARAM what;
        LRESULT answer;
    } asked{&pages, what, 0};
    ::EnumChildWindows(
        page_window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* a = reinterpret_cast<Asked*>(data);
            if (!::IsWindowVisible(child))
                return TRUE;
            const LRESULT got =
                std::max<LRESULT>(0, ::SendMessageA(child, print::print_pages_message(), a->what,
                                                    reinterpret_cast<LPARAM>(a->pages)));
            a->answer = a->what == print::print_width ? std::max(a->answer, got) : a->answer + got;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&asked));
    return asked.answer;
}

bool page_window_shown(HWND page_window) {
    RECT r{};
    return page_window != nullptr && ::IsWindowVisible(page_window) && ::GetClientRect(page_window, &r) &&
           r.right > r.left && r.bottom > r.top;
}

// The pages the page window adds: its own when a window of it prints itself, else one picture of it.
int count_page_window(HWND page_window, print::Page_renderer& pages) {
    if (!page_window_shown(page_window))
        return 0;
    const LRESULT own = ask_page_window(page_window, pages, print::print_count);
    return own > 0 ? static_cast<int>(own) : 1;
}

// The page window as it shows on screen, scaled to fit the printable area and drawn at its top left;
// a window of the page that prints itself gives its own pages instead.
bool print_page_window(HWND page_window, print::Page_renderer& pages) {
    if (!page_window_shown(page_window))
        return false;
    if (ask_page_window(page_window, pages, print::print_pages) > 0)
        return true;
    RECT r{};
    ::GetClientRect(page_window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(page_window);
    if (screen == nullptr)
        return false;
    HDC page = pages.BeginPage();
    if (page == nullptr) {
        ::ReleaseDC(page_window, screen);
        return false;
    }
    const SIZE room = pages.GetPrintableSize();
    const double scale = std::min({1.0, static_cast<double>(room.cx) / w, static_cast<double>(room.cy) / h});
    ::StretchBlt(page, 0, 0, static_cast<int>(w * scale), static_cast<int>(h * scale), screen, 0, 0, w, h,
                 SRCCOPY);
    ::ReleaseDC(page_window, screen);
    return pages.EndPage();
}

// Counts the sheet's pages without drawing one.
class Counted_pages : public Sheet_page_target {
public:
    explicit Counted_pages(SIZE printable) : m_printable(printable) {}
    SIZE printable_himetric() const override { return m_printable; }
    bool wants_page(int) override { return false; }
    HDC begin_page() override { return nullptr; }
    bool end_page() override { return false; }

private:
    SIZE m_printable;
};

// The sheet's visible columns side by side, in screen pixels.
long sheet_width_px(Spreadsheet_frame& frame) {
    Sheet_paint_source* source = frame.table().source();
    if (source == nullptr)
        return 0;
    long width = 0;
    for (const Sheet_print_band& band : sheet_print_bands(*source, 0x3FFFFFFF))
        width += band.width;
    return ::MulDiv(width, print::Page_renderer::screen_dpi, 2540);
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

} // namespace

Printout_setup Printout_setup::from_application() {
    Printout_setup setup;
    const CMFCPrintingDevice* device = nullptr;
    if (auto* app = dynamic_cast<CVQApp*>(AfxGetApp()))
        device = app->GetPrintingDevice(nullptr);
    if (device != nullptr) {
        const CSize page = device->GetPageSize();
        const CRect& m = device->GetMargins();
        setup.paper = SIZE{page.cx, page.cy};
        setup.margins = RECT{m.left, m.top, m.right, m.bottom};
        setup.scale = device->GetScale();
        setup.fit_pages_wide = device->GetFitPagesWide();
    }
    setup.date = today();
    return setup;
}

int fit_scale(long content_px, long room_px, int pages_wide) {
    if (pages_wide <= 0 || content_px <= 0 || room_px <= 0)
        return 100;
    const long long fitted = static_cast<long long>(room_px) * pages_wide * 100 / content_px;
    return static_cast<int>(std::clamp<long long>(fitted, 10, 100));
}

int render_printout(Spreadsheet_frame& frame, HWND page_window, const Printout_setup& setup,
                    print::Page_renderer& pages) {
    if (!frame.is_open())
        return 0;
    int scale = setup.scale;
    if (setup.fit_pages_wide > 0) {
        pages.SetScale(100);
        const long widest = std::max<long>(
            sheet_width_px(frame),
            page_window_shown(page_window) ? ask_page_window(page_window, pages, print::print_width) : 0);
        scale = fit_scale(widest, pages.GetPrintableSize().cx, setup.fit_pages_wide);
    }
    pages.SetScale(scale);
    // Every page tells of how many it is: the pages are counted before the first is drawn.
    Counted_pages count(Renderer_page_target(pages).printable_himetric());
    const int total = print_sheet(frame.table(), count) + count_page_window(page_window, pages);
    pages.SetDecoration(setup.title, setup.date, total);
    Renderer_page_target target(pages);
    print_sheet(frame.table(), target);
    print_page_window(page_window, pages);
    return pages.GetPageCount();
}

int print_sheet_to_pdf(Spreadsheet_frame& frame, HWND page_window, const std::string& path,
                       std::string& error, const Printout_setup& setup) {
    if (!frame.is_open()) {
        error = "Il foglio delle attività non è aperto: non c'è niente da stampare.";
        return 0;
    }
    // The pages stream into the file as they are drawn: a printout of any length holds one page.
    print::Page_renderer pages(setup.paper, setup.margins);
    if (!pages.StreamPdf(path)) {
        error = "Il file \"" + path + "\" non si può scrivere.";
        return 0;
    }
    render_printout(frame, page_window, setup, pages);
    if (pages.GetPageCount() == 0) {
        error = "Il foglio delle attività non ha colonne da stampare.";
        return 0;
    }
    if (!pages.FinishPdf()) {
        error = "Il file \"" + path + "\" non si può scrivere.";
        return 0;
    }
    return pages.GetPageCount();
}

namespace {
// The project's name in the pages' header: the PDF's name without its folder and extension.
Printout_setup setup_for(const std::string& proposal) {
    Printout_setup setup = Printout_setup::from_application();
    setup.title = std::filesystem::path(proposal).stem().string();
    return setup;
}
} // namespace

bool run_print_command(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal,
                       const Print_path_asker& ask, const Print_teller& tell) {
    const Print_teller say = tell ? tell : Print_teller(tell_with_message_box);
    if (!frame.is_open()) {
        say(owner, "Il foglio delle attività non è aperto: non c'è niente da stampare.", true);
        return false;
    }
    std::string path;
    if (!(ask ? ask(owner, proposal, path) : ask_with_save_dialog(owner, proposal, path)))
        return false;
    std::string error;
    const int written = print_sheet_to_pdf(frame, page_window, path, error, setup_for(proposal));
    if (written == 0) {
        say(owner, error, true);
        return false;
    }
    say(owner,
        "Nessuna stampante: " + std::to_string(written) +
            (written == 1 ? " pagina scritta" : " pagine scritte") + " in \"" + path + "\".",
        false);
    return true;
}

// ---- Preview

namespace {

constexpr const char* preview_class = "VQSheetPrintPreview";
constexpr int preview_gap = 16;

// The pages exactly as the printout writes them, kept as vectors and drawn when shown.
class Printout_pages {
public:
    Printout_pages(Spreadsheet_frame& frame, HWND page_window, const Printout_setup& setup)
        : m_pages(setup.paper, setup.margins) {
        m_pages.SetKeepPixels(false);
        render_printout(frame, page_window, setup, m_pages);
    }
    bool get_page_size(SIZE& himetric) const {
        himetric = m_pages.GetPaper();
        return himetric.cx > 0 && himetric.cy > 0;
    }
    int get_page_count() const { return m_pages.GetPageCount(); }
    int get_current_page() const { return m_current; }
    void set_current_page(int page) { m_current = std::clamp(page, 0, std::max(get_page_count() - 1, 0)); }
    void draw_page(HDC dc, int page, const RECT& target) const { m_pages.DrawPage(dc, page, target); }

private:
    print::Page_renderer m_pages;
    int m_current = 0;
};

struct Preview {
    Spreadsheet_frame* frame = nullptr;
    HWND page_window = nullptr;
    HWND owner = nullptr;
    std::string proposal;
    std::unique_ptr<Printout_pages> source;
};

std::map<HWND, std::unique_ptr<Preview>>& previews() {
    static std::map<HWND, std::unique_ptr<Preview>> all;
    return all;
}

void show_title(HWND hwnd, const Preview& p) {
    const int count = p.source->get_page_count();
    const std::string title = "Anteprima di stampa - pagina " +
                              std::to_string(p.source->get_current_page() + 1) + " di " +
                              std::to_string(count);
    ::SetWindowTextA(hwnd, title.c_str());
}

void go_to(HWND hwnd, Preview& p, int page) {
    p.source->set_current_page(page);
    show_title(hwnd, p);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// The current page scaled to the window's height, centred on a grey ground.
void paint_preview(HWND hwnd, Preview& p) {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    win32::fill_solid(dc, client, RGB(128, 128, 128));
    SIZE paper{};
    if (p.source->get_page_size(paper)) {
        const int page_w = ::MulDiv(paper.cx, print::Page_renderer::screen_dpi, 2540);
        const int page_h = ::MulDiv(paper.cy, print::Page_renderer::screen_dpi, 2540);
        const int room_w = std::max<int>(client.right - 2 * preview_gap, 1);
        const int room_h = std::max<int>(client.bottom - 2 * preview_gap, 1);
        const double scale =
            std::min(static_cast<double>(room_w) / page_w, static_cast<double>(room_h) / page_h);
        const int shown_w = std::max(static_cast<int>(page_w * scale), 1);
        const int shown_h = std::max(static_cast<int>(page_h * scale), 1);
        const int x = (client.right - shown_w) / 2, y = (client.bottom - shown_h) / 2;
        const RECT shown{x, y, x + shown_w, y + shown_h};
        ::FillRect(dc, &shown, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        p.source->draw_page(dc, p.source->get_current_page(), shown);
    }
    ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK preview_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto found = previews().find(hwnd);
    Preview* p = found == previews().end() ? nullptr : found->second.get();
    if (p == nullptr)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT:
        paint_preview(hwnd, *p);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        switch (wp) {
        case VK_NEXT:
        case VK_DOWN:
        case VK_RIGHT:
            go_to(hwnd, *p, p->source->get_current_page() + 1);
            return 0;
        case VK_PRIOR:
        case VK_UP:
        case VK_LEFT:
            go_to(hwnd, *p, p->source->get_current_page() - 1);
            return 0;
        case VK_HOME:
            go_to(hwnd, *p, 0);
            return 0;
        case VK_END:
            go_to(hwnd, *p, p->source->get_page_count() - 1);
            return 0;
        case VK_ESCAPE:
            ::DestroyWindow(hwnd);
            return 0;
        case 'P':
            if (::GetKeyState(VK_CONTROL) < 0 && p->frame != nullptr)
                run_print_command(*p->frame, p->page_window, hwnd, p->proposal);
            return 0;
        default:
            break;
        }
        break;
    case WM_MOUSEWHEEL:
        go_to(hwnd, *p, p->source->get_current_page() + (static_cast<short>(HIWORD(wp)) < 0 ? 1 : -1));
        return 0;
    case WM_DESTROY: {
        HWND owner = p->owner;
        previews().erase(found);
        if (owner != nullptr && ::IsWindow(owner))
            ::SetForegroundWindow(owner);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

} // namespace

HWND show_print_preview(Spreadsheet_frame& frame, HWND page_window, HWND owner, const std::string& proposal) {
    if (!frame.is_open()) {
        tell_with_message_box(owner, "Il foglio delle attività non è aperto: non c'è niente da stampare.",
                              true);
        return nullptr;
    }
    auto preview = std::make_unique<Preview>();
    preview->frame = &frame;
    preview->page_window = page_window;
    preview->owner = owner;
    preview->proposal = proposal;
    preview->source = std::make_unique<Printout_pages>(frame, page_window, setup_for(proposal));
    if (preview->source->get_page_count() == 0) {
        tell_with_message_box(owner, "Il foglio delle attività non ha colonne da stampare.", true);
        return nullptr;
    }
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, preview_class, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = preview_proc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = preview_class;
        if (!::RegisterClassA(&wc))
            return nullptr;
    }
    // Over the owner, as high as most of the screen: a page is taller than wide.
    RECT around{};
    if (owner != nullptr)
        ::GetWindowRect(owner, &around);
    const int screen_h = ::GetSystemMetrics(SM_CYSCREEN);
    const int h = std::max(screen_h * 8 / 10, 300);
    const int w = std::max(h * 3 / 4, 300);
    const int x =
        owner != nullptr ? around.left + std::max<int>((around.right - around.left - w) / 2, 0) : 40;
    const int y = std::max(static_cast<int>((screen_h - h) / 2), 0);
    HWND hwnd = ::CreateWindowExA(0, preview_class, "Anteprima di stampa", WS_OVERLAPPEDWINDOW, x, y, w, h,
                                  owner, nullptr, nullptr, nullptr);
    if (hwnd == nullptr)
        return nullptr;
    Preview& p = *preview;
    previews()[hwnd] = std::move(preview);
    show_title(hwnd, p);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd);
    ::SetFocus(hwnd);
    ::UpdateWindow(hwnd);
    return hwnd;
}
