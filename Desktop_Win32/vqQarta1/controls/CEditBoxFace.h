// The face of the edit-box controls (the single-line edit box, the colour combo, the date combo and
// the edit box without sensors): the data-bound base with the display format and the callbacks their
// in-place edit calls. Each callback does nothing, or answers its neutral value, unless a box gives it a
// body.
#pragma once

#include "entity_grids/CFitDlgControl.h"

#include <string>

class CEditBoxFace : public CFitDlgControl {
public:
    explicit CEditBoxFace(iSensor_class* sensor_class = nullptr) : CFitDlgControl(sensor_class) {}
    ~CEditBoxFace() override;
    CEditBoxFace(const CEditBoxFace&) = delete;
    CEditBoxFace& operator=(const CEditBoxFace&) = delete;

    // The display format (the definition's "_ppCtrlFormat"); empty at construction.
    std::string GetCtrlFormat() const { return m_format; }
    void SetCtrlFormat(const std::string& format) { m_format = format; }

    // Ends an open edit; a changed text is committed.
    virtual void CommitIfEditing() {}
    virtual void CommitActiveEdit() {}
    virtual void OffsetTextRect(RECT& rect) { (void)rect; }
    virtual void OffsetTextPoint(POINT& point) { (void)point; }
    virtual bool IsEditing() const { return false; }
    // The window the in-place edit is a child of.
    virtual CWnd* GetFaceWindow() { return nullptr; }
    // Ends the open edit; answers whether the text changed.
    virtual bool CommitEdit() { return false; }
    virtual void OnEditSetFocus() {}
    virtual void OnEditKillFocus() {}
    virtual RECT GetFaceRect() { return RECT{}; }
    virtual void InvalidateFace() {}
    // The rectangle the in-place edit takes within `rect`.
    virtual RECT GetEditRect(const RECT& rect) { return rect; }
    virtual bool CanGrowEdit() { return true; }
    // Whether a key may change the text now.
    virtual bool CanChangeValue() { return true; }
    // The paint colour of the face's background.
    virtual COLORREF GetFaceBackColor() { return 0x00FFFFFF; }
    // A new face with this one's settings; none here.
    virtual CEditBoxFace* Clone() const { return nullptr; }

protected:
    std::string m_format;
};
