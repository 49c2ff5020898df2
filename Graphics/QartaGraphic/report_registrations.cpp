// The report editor's objects and manager enter the graphics library's registries when the program
// activates its plug-ins; before that nothing of this library is visible there.
#include "CCodeBarCellDo.h"
#include "CProcedureBoxes.h"
#include "CReportCells.h"
#include "CReportDrawManager.h"
#include "CWorkFlowLinkDo.h"
#include "CWorkFlowStatementDo.h"

#include "figura/CGraphicsManager.h"
#include "vqcore/qvm_plugin.h"

#include <new>

namespace {

template <class Shape> CShape* create_shape(CShapeManager* pManager, short kind) {
    Shape* shape = new (std::nothrow) Shape(pManager);
    if (shape != nullptr) {
        shape->set_shape_kind(kind);
        // Each kind takes its sensors' expressions from the template of its number.
        shape->SetTemplateKey(static_cast<std::uint32_t>(kind));
    }
    return shape;
}

class CReportFrame : public CRectFrameDo {
public:
    explicit CReportFrame(CShapeManager* pManager) : CRectFrameDo(nullptr, data_layer, pManager) {}
};

CShape* create_rect_frame_do(CShapeManager* m) {
    return create_shape<CReportFrame>(m, 9000);
}
CShape* create_text_cell_do(CShapeManager* m) {
    return create_shape<CTextCellDo>(m, 9001);
}
CShape* create_text_cell_do_2(CShapeManager* m) {
    return create_shape<CTextCellDo>(m, 9010);
}
CShape* create_picture_cell_do(CShapeManager* m) {
    return create_shape<CPictureCellDo>(m, 9002);
}
CShape* create_code_bar_cell_do(CShapeManager* m) {
    return create_shape<CCodeBarCellDo>(m, 9003);
}
CShape* create_report_ruler_do(CShapeManager* m) {
    return create_shape<CReportRulerDo>(m, 9004);
}

CShape* create_procedure_responsible_box_do(CShapeManager* m) {
    return create_shape<CProcedureResponsibleBoxDo>(m, CProcedureResponsibleBoxDo::draw_object_id);
}
CShape* create_work_flow_sequence_do(CShapeManager* m) {
    return create_shape<CWorkFlowSequenceDo>(m, CWorkFlowSequenceDo::draw_object_id);
}
CShape* create_work_flow_statement_do(CShapeManager* m) {
    auto* statement = new (std::nothrow) CWorkFlowStatementDo(nullptr, m);
    if (statement != nullptr)
        statement->SetTemplateKey(static_cast<std::uint32_t>(CWorkFlowStatementDo::draw_object_id));
    return statement;
}
CShape* create_work_flow_text_cell_do(CShapeManager* m) {
    return create_shape<CWorkFlowTextCellDo>(m, CWorkFlowTextCellDo::draw_object_id);
}
CShape* create_procedure_document_box_do(CShapeManager* m) {
    return create_shape<CProcedureDocumentBoxDo>(m, CProcedureDocumentBoxDo::draw_object_id);
}
template <class Link> CShape* create_link(CShapeManager* pManager, short kind) {
    Link* link = new (std::nothrow) Link(pManager);
    if (link != nullptr) {
        link->set_shape_kind(kind);
        link->SetTemplateKey(static_cast<std::uint32_t>(kind));
    }
    return link;
}

class CPlainWorkFlowLink : public CWorkFlowLinkDo {
public:
    explicit CPlainWorkFlowLink(CShapeManager* pManager) : CWorkFlowLinkDo(nullptr, pManager) {}
};

CShape* create_work_flow_link_305_do(CShapeManager* m) {
    return create_link<CWorkFlowLink305Do>(m, 305);
}
CShape* create_work_flow_link_306_do(CShapeManager* m) {
    return create_link<CWorkFlowLink306Do>(m, 306);
}
CShape* create_work_flow_link_309_do(CShapeManager* m) {
    return create_link<CWorkFlowLink309Do>(m, 309);
}
CShape* create_work_flow_link_310_do(CShapeManager* m) {
    return create_link<CWorkFlowLink310Do>(m, 310);
}
CShape* create_work_flow_link_do(CShapeManager* m) {
    return create_link<CPlainWorkFlowLink>(m, CWorkFlowLinkDo::draw_object_id);
}
// A number kept for the diagrams that never gets an object.
CShape* create_empty_do(CShapeManager*) {
    return nullptr;
}

CShapeManager* create_report_editor_draw_manager(CGraphicsManager* g) {
    return new (std::nothrow) CReportDrawManager(g);
}

class Draw_object_registration : public Qvm_plugin {
public:
    Draw_object_registration(Draw_object_creator creator, long id) noexcept : m_creator(creator), m_id(id) {}
    int activate() override { return RegisterDrawObjectCreator(m_creator, m_id) ? 1 : 0; }

private:
    Draw_object_creator m_creator;
    long m_id;
};

class Draw_manager_registration : public Qvm_plugin {
public:
    Draw_manager_registration(Draw_manager_creator creator, const char* name) noexcept
        : m_creator(creator), m_name(name) {}
    int activate() override { return RegisterDOManagerCreator(m_creator, m_name) ? 1 : 0; }

private:
    Draw_manager_creator m_creator;
    const char* m_name;
};

Draw_object_registration create_rect_frame_do_RegisterHelper(create_rect_frame_do, 9000);
Draw_object_registration create_text_cell_do_RegisterHelper(create_text_cell_do, 9001);
Draw_object_registration create_picture_cell_do_RegisterHelper(create_picture_cell_do, 9002);
Draw_object_registration create_code_bar_cell_do_RegisterHelper(create_code_bar_cell_do, 9003);
Draw_object_registration create_report_ruler_do_RegisterHelper(create_report_ruler_do, 9004);
Draw_object_registration create_text_cell_do_RegisterHelper_2(create_text_cell_do_2, 9010);
Draw_manager_registration create_report_editor_draw_manager_RegisterHelper(create_report_editor_draw_manager,
                                                                           "ReportEditorDrawManager");
// A procedure diagram's boxes; its manager is the report's, under the name its templates ask for.
Draw_object_registration create_work_flow_sequence_do_RegisterHelper(create_work_flow_sequence_do,
                                                                     CWorkFlowSequenceDo::draw_object_id);
Draw_object_registration create_work_flow_statement_do_RegisterHelper(create_work_flow_statement_do,
                                                                      CWorkFlowStatementDo::draw_object_id);
Draw_object_registration create_work_flow_link_305_do_RegisterHelper(create_work_flow_link_305_do, 305);
Draw_object_registration create_work_flow_link_306_do_RegisterHelper(create_work_flow_link_306_do, 306);
Draw_object_registration create_work_flow_link_309_do_RegisterHelper(create_work_flow_link_309_do, 309);
Draw_object_registration create_work_flow_link_310_do_RegisterHelper(create_work_flow_link_310_do, 310);
Draw_object_registration
    create_procedure_responsible_box_do_RegisterHelper(create_procedure_responsible_box_do,
                                                       CProcedureResponsibleBoxDo::draw_object_id);
Draw_object_registration
    create_procedure_document_box_do_RegisterHelper(create_procedure_document_box_do,
                                                    CProcedureDocumentBoxDo::draw_object_id);
Draw_object_registration create_work_flow_text_cell_do_RegisterHelper(create_work_flow_text_cell_do,
                                                                      CWorkFlowTextCellDo::draw_object_id);
Draw_object_registration create_work_flow_link_do_RegisterHelper(create_work_flow_link_do,
                                                                 CWorkFlowLinkDo::draw_object_id);
Draw_object_registration create_empty_do_RegisterHelper(create_empty_do, 315);
Draw_manager_registration
    create_procedure_diagram_draw_manager_RegisterHelper(create_report_editor_draw_manager,
                                                         "ProcedureDiagramDrwaManager");

} // namespace
