// The static text of run-time forms: a fixed caption or the value of its text expression, kept current
// by a sensor. The font-sample kind draws its text itself, in a font its description gives or that
// expressions read from a font item; bound to such an item it names the font's face, height and style.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include "mfc/afx_controls.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ui_storage.h"
#include "win32/win32_gdi.h"

#include <string>

class CVQStatic : public CStatic, public CFitDlgControl {
public:
    // A font as a font-sample definition describes it.
    using Font_spec = ::Font_spec;

    enum : int { align_left = 0, align_right = 2, align_centre = 6 };
    // Sensors: the text, the five font parts, the height and the text colour.
    enum : long {
        sensor_text = 0,
        sensor_bold = 1,
        sensor_italic = 2,
        sensor_underline = 3,
        sensor_strike_out = 4,
        sensor_face = 5,
        sensor_size = 6,
        sensor_colour = 7
    };
    static constexpr const char* own_class = "VQStatic";
    static constexpr const char* standard_class = "STATIC";
    // The own class: drawn by the control itself, registered once at start-up.
    static void RegisterWindowClass();

    explicit CVQStatic(iSensor_class* derived = nullptr);
    ~CVQStatic() override;
    static iSensor_class& sensor_class();

    void SetAlignment(int alignment) noexcept { m_alignment = alignment; }
    int GetAlignment() const noexcept { return m_alignment; }
    // The font-sample kind, set before the window is made: it takes the own class, whose procedure
    // paints nothing, so that without a font description only the background shows.
    void SetFontSampleKind(bool on) noexcept { m_fontSampleKind = on; }
    bool IsFontSampleKind() const noexcept { return m_fontSampleKind; }
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                bool ownClass = false);
    const char* GetWindowClassName() const noexcept override {
        return m_fontSampleKind ? own_class : standard_class;
    }

    // An empty expression leaves the fixed caption.
    void SetTextExpression(const std::string& expression);
    // Null removes the description.
    void SetFontDescription(const Font_spec* spec);
    bool HasFontDescription() const noexcept { return m_hasFontSpec; }
    // The expressions of the font parts, each evaluated on the control's item; empty ones are not used.
    void SetFontExpressions(const std::string& bold, const std::string& size, const std::string& italic,
                            const std::string& underline, const std::string& strikeOut,
                            const std::string& face, const std::string& colour);
    // Evaluates the sensors on a font item and shows its sample line.
    void BindFontItem(qItem* item);
    bool IsFontSampleBound() const noexcept { return m_fontSampleBound; }
    void RefreshFont();

    // Effective font parts: the expression's value, else the description's, else the default (not set,
    // 8 points, "Arial").
    bool IsBold();
    bool IsItalic();
    bool IsUnderline();
    bool IsStrikeOut();
    long GetSize();
    std::string GetFace();
    const LOGFONTA& GetLogFont() const noexcept { return m_logFont; }
    // What the control shows: the expression's value, the font sample line, or the window's text.
    std::string GetShownText();
    // The colour the text is drawn in for the control's state.
    COLORREF GetTextColour();

    void SetTextHidden(bool hidden) noexcept { m_textHidden = hidden; }
    bool IsTextHidden() const noexcept { return m_textHidden; }
    void ApplyState(int state);

    HWND GetControlHwnd() const override { return m_hWnd; }
    // Code 8 (the shown item changed) unbinds a font sample, so that the next paint binds it anew.
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    void OnSensorChanged(long sensor);

protected:
    // The state shows and hides the window with its own show command, and hiding moves no focus.
    void ShowControlWindow(HWND hwnd, bool show) override;
    bool HidingMovesFocus() const override { return false; }
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void ApplyFontExpressions();
    // A part from its sensor when its expression is set.
    bool SensorFlag(long sensor, bool& value);
    void BuildLogFont();

    // The expression of a sensor's field.
    std::string& ExpressionOf(long sensor);

    int m_alignment = align_left;
    std::string m_textExpression;
    bool m_unboundText = false;
    bool m_fontSampleKind = false;
    bool m_fontSampleBound = false;
    std::string m_boldExpression;
    std::string m_sizeExpression;
    std::string m_italicExpression;
    std::string m_underlineExpression;
    std::string m_strikeOutExpression;
    std::string m_faceExpression;
    std::string m_colourExpression;
    LOGFONTA m_logFont{};
    bool m_hasFontSpec = false;
    Font_spec m_fontSpec;
    bool m_textHidden = false;
    CFitServer m_fontItemServer; // shows the bound font item
    CFitClient m_fontItemClient;
};
