// The text of a grid cell: how it is painted and the in-place edit that changes it. One in-place edit
// is open program-wide at a time; opening another commits the first.
#pragma once

#include "win32/win32_types.h"

#include <string>

class CVQTextObject {
public:
    // Told when an in-place edit ends with a text the user changed.
    class Owner {
    public:
        virtual ~Owner();
        virtual void OnTextEdited(CVQTextObject& text, const std::string& value) = 0;
    };

    CVQTextObject();
    ~CVQTextObject();
    CVQTextObject(const CVQTextObject&) = delete;
    CVQTextObject& operator=(const CVQTextObject&) = delete;

    void SetText(std::string text);
    const std::string& GetText() const noexcept { return m_text; }
    // DT_LEFT, DT_CENTER or DT_RIGHT.
    void SetAlignment(UINT format) noexcept { m_nAlign = format; }
    UINT GetAlignment() const noexcept { return m_nAlign; }
    void SetFontColor(COLORREF color) noexcept { m_color = color; }
    COLORREF GetFontColor() const noexcept { return m_color; }
    // Not owned; null paints with the grid's font.
    void SetFont(HFONT font) noexcept { m_hFont = font; }
    HFONT GetFont() const noexcept { return m_hFont; }
    void SetVerticalCenter(bool on) noexcept { m_bVCenter = on; }
    void SetMargin(int left) noexcept { m_nMargin = left; }
    // A password text is never painted nor handed out; the edit hides what is typed.
    void SetPasswordMode(bool on) noexcept { m_bPassword = on; }
    bool IsPasswordMode() const noexcept { return m_bPassword; }
    void SetEditable(bool on) noexcept { m_bEditable = on; }
    bool IsEditable() const noexcept { return m_bEditable; }

    // What painting shows: the text, or one mark per character in password mode.
    std::string GetDisplayText() const;
    void Draw(HDC hdc, const RECT& rect) const;

    // Opens an edit window over `rect` (client co-ordinates of `parent`) holding the text, or `initial`
    // when given (typing into a cell starts with the typed character). False when not editable.
    bool BeginEdit(HWND parent, const RECT& rect, Owner* owner, const std::string* initial = nullptr);
    // Closes the edit. With `commit` and not cancelled, a changed text becomes the object's text and the
    // owner is told; answers whether that happened.
    bool EndEdit(bool commit);
    bool IsEditing() const noexcept { return m_hEdit != nullptr; }
    HWND GetEditWindow() const noexcept { return m_hEdit; }
    // Whether the open edit was cancelled (Escape); true when none is open.
    bool WasEditCancelled() const noexcept { return m_hEdit == nullptr || m_bCancelled; }

    static CVQTextObject* GetActiveEdit() noexcept;
    // Commits the one open edit; false when none was open.
    static bool FlushEditedData();

private:
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::string m_text;
    UINT m_nAlign = 0;
    COLORREF m_color = 0;
    HFONT m_hFont = nullptr;
    bool m_bVCenter = true;
    int m_nMargin = 3;
    bool m_bPassword = false;
    bool m_bEditable = false;
    HWND m_hEdit = nullptr;
    WNDPROC m_pfnEditSuper = nullptr;
    Owner* m_pOwner = nullptr;
    bool m_bCancelled = false;
};
