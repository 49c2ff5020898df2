// The picture of run-time forms: an image that a script expression yields (the path of a PNG file),
// fitted into the window with its proportions kept when asked, and optional frames around the window
// and the picture.
#pragma once

#include "entity_grids/CFitDlgControl.h"
#include "figura/Common_wnd.h"
#include "figura/Vorel_resources.h"

#include <memory>
#include <string>

class CPictureControl : public Common_wnd, public CFitDlgControl {
public:
    static constexpr const char* class_name = "PictureControl";
    static constexpr long picture_sensor = 11000;
    static constexpr long spare_sensor = 11005;

    explicit CPictureControl(iSensor_class* derived = nullptr);
    ~CPictureControl() override;
    static iSensor_class& sensor_class();

    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetPictureExpression(const std::string& expression);
    void SetKeepProportions(bool keep) { m_keepProportions = keep; }
    void SetCtrlFrame(long frame) { m_ctrlFrame = frame; }
    void SetPictureFrame(long frame) { m_pictureFrame = frame; }
    long GetFrame(bool ctrl) const { return ctrl ? m_ctrlFrame : m_pictureFrame; }
    bool GetKeepProportions() const { return m_keepProportions; }

    // Reads the picture anew from the value of its expression.
    void LoadPictureData();
    // The picture from a PNG file (a name without a folder is the data folder's); false (no picture)
    // when it cannot be read.
    bool LoadPictureFile(const std::string& path);
    SIZE GetImageSize() const { return m_imageSize; }
    int GetLoadCount() const { return m_nLoads; }
    // Where the picture goes in a client rectangle.
    RECT GetPictureRect(const RECT& client) const;
    static RECT FitPicture(RECT area, bool keep_proportions, long ctrl_frame, long picture_frame, SIZE image);
    void PaintPicture(HDC dc, const RECT& client);
    // Its data changed: reloaded unless hidden.
    void OnPictureChanged();

    HWND GetControlHwnd() const override { return m_hWnd; }
    void RefreshContent() override { LoadPictureData(); }
    void Activate() override;
    void Deactivate(bool keep_updating) override { CFitDlgControl::Deactivate(keep_updating); }

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void release_image();

    bool m_keepProportions = true;
    long m_ctrlFrame = 0;
    long m_pictureFrame = 0;
    std::string m_expression;
    // The graphics library's image of the value last loaded; null before the first load.
    std::unique_ptr<CVQImageBase> m_image;
    SIZE m_imageSize{0, 0};
    int m_nLoads = 0;
};
