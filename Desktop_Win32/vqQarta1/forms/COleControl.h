// The OLE-object control of run-time forms. There is no OLE server on this system: the control keeps
// its expression and settings, repaints when the object's change indicator or its data change, and
// shows a white area, with the object's place outlined when its value is an object. A double click
// opens nothing.
#pragma once

#include "figura/Common_wnd.h"
#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <string>

class CVQSuperDoc;
class iSensor_class;

class COleControl : public Common_wnd, public CFitServer {
public:
    static constexpr const char* class_name = "VQOleControl";
    static constexpr long change_sensor = 152;
    // The variant type of an embedded object.
    static constexpr std::uint32_t ole_object_type = variant::vt_memory;

    explicit COleControl(iSensor_class* derived = nullptr);
    ~COleControl() override;
    static iSensor_class& sensor_class();

    // The document is kept as a typed link, never as a number.
    void Setup(const std::string& data_expression, const std::string& action_code,
               CVQSuperDoc* owner_document, long owner_item);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    const std::string& GetDataExpression() const { return m_dataExpression; }
    const std::string& GetActionCode() const { return m_actionCode; }
    CVQSuperDoc* GetOwnerDocument() const { return m_pOwnerDocument; }
    long GetOwnerItem() const { return m_ownerItem; }
    // Kernel run codes that repaint the control (bit 0 ignored).
    static bool RepaintsOn(long code);
    int GetRepaintCount() const { return m_nRepaints; }
    void Repaint();
    // The data expression's value on the control; empty when it cannot be read.
    variant GetValue();

protected:
    int OnRun(long code, long index, CFitFace* sender, long extra) override;
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    long m_ownerItem = 0;
    CVQSuperDoc* m_pOwnerDocument = nullptr;
    std::string m_dataExpression;
    std::string m_actionCode;
    [[maybe_unused]] long m_reserved = 0;
    int m_nRepaints = 0;
};
