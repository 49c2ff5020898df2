// The caption strip above the pages: an icon and a text that describe what is explored, in colours and a
// font an info-bar template of the repository chooses, and, while the desktops are on, three small
// buttons at its right end (close, hide, hide all). The strip is a data-bound object with nine sensors,
// evaluated on the server it is linked to; which template a document's strips take is kept per document.
#pragma once

#include "figura/Common_wnd.h"
#include "vqkernel/fit_binding.h"
#include "win32/win32_gdi.h"

#include <cstddef>
#include <functional>
#include <memory>

class CInfoBarButton;
class CVQSuperDoc;
class qItem;

class CInfoBarCtrl : public Common_wnd, public CFitServer {
public:
    enum : long {
        sensor_visible = 1,
        sensor_text = 2,
        sensor_icon = 3,
        sensor_text_colour = 4,
        sensor_background = 5,
        sensor_face = 6,
        sensor_size = 7,
        sensor_bold = 8,
        sensor_italic = 9
    };
    // Bit 4 of the graphics library's user-interface mode: the new look.
    static constexpr int ui_mode_new_look = 0x10;
    static constexpr const char* window_class = "VQInfoBarCtrl";
    static constexpr const char* no_window_message = "Inicjacja InfoBar'a bez HWND!!!";

    // What the strip asks of the explorers that hold it, which the explorer's own library tells it: the
    // document of an explorer window (null for a window that is no explorer), and a visit of the strips of
    // a document's explorers (one per view that has an explorer).
    struct Explorer_access {
        std::function<CVQSuperDoc*(CWnd* window)> document_of_explorer;
        std::function<void(const CVQSuperDoc* document, const std::function<void(CInfoBarCtrl&)>& visit)>
            for_each_strip;
    };
    static void SetExplorerAccess(Explorer_access access);

    CInfoBarCtrl();
    ~CInfoBarCtrl() override;
    static iSensor_class& sensor_class();
    // The strip's window class; registered once, before the first strip is made.
    static void RegisterWindowClass();

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // The explorer holding the strip gives the document; null without a window, without a parent or
    // under a parent that is no explorer.
    virtual CVQSuperDoc* GetDocument();

    // The template's expressions go to the sensors; its visibility shows or hides the strip, and while
    // the desktops are on the first template makes the three buttons. A strip without a window only
    // says so.
    void ApplyTemplate(long templateId);
    // Reads the text again; with repaint, a changed text is painted before the call returns.
    void RefreshText(bool repaint);
    // Puts the desktop buttons at the strip's right end.
    void LayoutButtons();
    // While forced visible, the visibility sensor neither shows nor hides the strip.
    void SetForceVisible(bool on);
    bool IsForceVisible() const noexcept { return m_forceVisible; }
    // The parent lays out its parts again.
    void RequestParentLayout();
    // The classic look's background: the value of sensor 5, else the button shadow.
    COLORREF GetClassicBackground();

    // The template of a document's strips: kept, and applied to the strips of its explorers now.
    static void SetDocumentTemplate(long templateId, const CVQSuperDoc* document);
    // 0 when none was set.
    static long GetDocumentTemplate(const CVQSuperDoc* document);
    // A closing document takes its template with it.
    static void ForgetDocument(const CVQSuperDoc* document);

    // The text shown: the value of sensor 2 as text (an item's text is its display text).
    std::string GetText();
    // The item the strip's sensors evaluate on while it is linked to no other server; repaints when
    // the item's name or caption changes.
    void SetShownItem(qItem* item);
    // The strip's sensors evaluate on what that server stands for (null: on the item shown).
    void LinkToServer(CFitServer* server) { link(server != nullptr ? server : &m_shown, 0, 0); }
    // The desktop buttons, made by the first template applied while the desktops are on: kinds 0
    // (close), 1 (hide) and 9 (hide all); null before.
    CInfoBarButton* GetButton(int kind) const;

    // The fonts the two looks paint with (the classic one from the sensors 6 to 9).
    LOGFONTA GetFont(HDC dc);
    void OnVisibilityChanged();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void OnSensorChanged(long sensor);
    // Repaints the whole strip: through the window's pending region while painting is deferred.
    void InvalidateWhole();
    void ShowByVisibility(bool anyNonZero);
    void MakeButtons();
    std::string SensorText(long sensor);
    long SensorLong(long sensor);

    bool m_forceVisible = false;
    CFitServer m_shown; // the item shown, for the sensors
    // Repaints the strip when the shown item's name changes.
    class Shown_name_watch;
    std::unique_ptr<Shown_name_watch> m_nameWatch;
    std::unique_ptr<CInfoBarButton> m_closeButton, m_hideButton, m_hideAllButton;
};
