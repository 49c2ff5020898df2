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
#include <type_traits>

namespace {

// Makes a shape of a class for a draw-object number: the number is its kind, and its sensors take
// their expressions from the template of that number.
template <class Shape, long Kind> CShape* create(CShapeManager* pManager) {
    Shape* shape = nullptr;
    if constexpr (std::is_constructible_v<Shape, CShapeManager*>)
        shape = new (std::nothrow) Shape(pManager);
    else if constexpr (std::is_constructible_v<Shape, iSensor_class*, CShapeManager*>)
        shape = new (std::nothrow) Shape(nullptr, pManager);
    else
        shape = new (std::nothrow) Shape(nullptr, Shape::data_layer, pManager);
    if (shape != nullptr) {
        shape->set_shape_kind(static_cast<short>(Kind));
        shape->SetTemplateKey(static_cast<std::uint32_t>(Kind));
    }
    return shape;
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

using Statement = CWorkFlowStatementDo;
using Sequence = CWorkFlowSequenceDo;
using Document = CProcedureDocumentBoxDo;
using Responsible = CProcedureResponsibleBoxDo;
using Diagram_text = CWorkFlowTextCellDo;
using Link = CWorkFlowLinkDo;

// The report's objects, then a procedure diagram's boxes, links and texts.
Draw_object_registration draw_object_registrations[] = {
    {create<CRectFrameDo, 9000>, 9000},
    {create<CTextCellDo, 9001>, 9001},
    {create<CPictureCellDo, 9002>, 9002},
    {create<CCodeBarCellDo, 9003>, 9003},
    {create<CReportRulerDo, 9004>, 9004},
    {create<CTextCellDo, 9010>, 9010},
    {create<Sequence, Sequence::draw_object_id>, Sequence::draw_object_id},
    {create<Statement, Statement::draw_object_id>, Statement::draw_object_id},
    {create<CWorkFlowLink305Do, 305>, 305},
    {create<CWorkFlowLink306Do, 306>, 306},
    {create<CWorkFlowLink309Do, 309>, 309},
    {create<CWorkFlowLink310Do, 310>, 310},
    {create<Responsible, Responsible::draw_object_id>, Responsible::draw_object_id},
    {create<Document, Document::draw_object_id>, Document::draw_object_id},
    {create<Diagram_text, Diagram_text::draw_object_id>, Diagram_text::draw_object_id},
    {create<Link, Link::draw_object_id>, Link::draw_object_id},
    {create_empty_do, 315},
};

// A procedure diagram's manager is the report's, under the name its templates ask for.
Draw_manager_registration draw_manager_registrations[] = {
    {create_report_editor_draw_manager, "ReportEditorDrawManager"},
    {create_report_editor_draw_manager, "ProcedureDiagramDrwaManager"},
};

} // namespace
