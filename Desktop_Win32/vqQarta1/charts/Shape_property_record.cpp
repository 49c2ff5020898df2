#include "charts/Shape_property_record.h"

#include "figura/activity_span.h"
#include "vqcore/variant.h"

#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

namespace {

qType* type_named(const char* name) {
    return qEngine_resources::instance().get_qtype(std::string_view(name));
}

// A member resolved by name: its number when it is a property (or collection), -2 for a member of
// another kind, -1 for none or no type.
int symbol(const qType* type, const char* name) {
    if (!type)
        return -1;
    switch (type->Lookup(name)) {
    case member_none:
        return -1;
    case member_property:
    case member_collection:
        return type->get_property_no(name);
    default:
        return -2;
    }
}

int number(const qType* type, const char* name) {
    return type ? type->get_property_no(name) : -1;
}

// The type of the items a property of `owner` holds: the type it declares ("property X item of T"),
// else, for a type that declares none (written before types declared them), the type named `fallback`.
const qType* declared_type(const qType* owner, const char* property, const char* fallback) {
    if (owner) {
        const qMember* m = owner->get_member(owner->get_property_no(property));
        if (m && m->referenced_type != 0)
            if (const qType* t = qEngine_resources::instance().get_qtype(m->referenced_type))
                return t;
    }
    return type_named(fallback);
}

// A name, else the type's own name for the same quantity.
int number_or(const qType* type, const char* name, const char* alias) {
    const int n = number(type, name);
    return n >= 0 ? n : number(type, alias);
}

} // namespace

Shape_property_record::Shape_property_record() {
    thread = Qarta_server::get_current_calling_thread();
    const qType* S = type_named("Shape_gr");
    ShapeKind = symbol(S, "ShapeKind");
    SystemLayerNewId = symbol(S, "SystemLayerNewId");
    template_expression.set_text("g_aShapeKind2TemplateId(self.ShapeKind)");
    Figure = symbol(S, "Figure");
    Activity = symbol(S, "Activity");
    MultiChart = symbol(S, "MultiChart");
    Ruller = symbol(S, "Ruller");
    MultiChartLine = symbol(S, "MultiChartLine");
    TimeLocationProject = symbol(S, "TimeLocationProject");
    AnnotationOwner = symbol(S, "AnnotationOwner");
    GroupMaster = symbol(S, "GroupMaster");

    // Each item property is followed to the type of the items it holds. A missing type leaves its
    // numbers at -1.
    const qType* F = declared_type(S, "Figure", "Figure");
    Figure_FigurePos = symbol(F, "FigurePos");
    Figure_ActivityLink = symbol(F, "ActivityLink");
    Figure_Shape = symbol(F, "Shape");

    const qType* P = declared_type(F, "FigurePos", "FigurePos");
    FigurePos_StartPinX = symbol(P, "StartPinX");
    FigurePos_StartPinY = symbol(P, "StartPinY");
    FigurePos_Width = symbol(P, "Width");
    FigurePos_Height = symbol(P, "Height");
    FigurePos_StretchWidth = number(P, "StretchWidth");
    FigurePos_StretchHeight = number(P, "StretchHeight");
    FigurePos_DeltaStartPinX = number(P, "DeltaStartPinX");
    FigurePos_DeltaStartPinY = number(P, "DeltaStartPinY");
    FigurePos_StretchingModeKey = number(P, "StretchingModeKey");
    FigurePos_Figure = number(P, "Figure");
    FigurePos_PinSpecDeltaX = number(P, "PinSpecDeltaX");
    FigurePos_PinSpecDeltaY = number(P, "PinSpecDeltaY");

    axis_mode_expression.set_text("self.GetHorzAxisMode()");

    activity = activity_numbers(declared_type(S, "Activity", "ActivityShape"));

    const qType* M = declared_type(S, "MultiChart", "MultiChart");
    MultiChart_StartDate = number(M, "StartDate");
    MultiChart_EndDate = number(M, "EndDate");
    MultiChart_StartLoc = number(M, "StartLoc");
    MultiChart_EndLoc = number(M, "EndLoc");
    MultiChart_ProjectSize = number(M, "ProjectSize");
    MultiChart_ViewWidth = number(M, "ViewWidth");
    MultiChart_AlignType = number(M, "AlignType");
    MultiChart_Shape = number(M, "Shape");

    const qType* L = declared_type(F, "ActivityLink", "ActivityLink");
    ActivityLink_NextTask = number(L, "NextTask");
    ActivityLink_PrevTask = number(L, "PrevTask");
    ActivityLink_PosStartDate = number(L, "PosStartDate");
    ActivityLink_PosStartLoc = number(L, "PosStartLoc");
    ActivityLink_PosEndDate = number(L, "PosEndDate");
    ActivityLink_PosEndLoc = number(L, "PosEndLoc");
    ActivityLink_TimeOffset = number(L, "TimeOffset");
    ActivityLink_Figure = number(L, "Figure");

    const qType* R = declared_type(S, "Ruller", "Ruller");
    Ruller_StartDate = number(R, "StartDate");
    Ruller_StartLoc = number(R, "StartLoc");
    Ruller_EndDate = number(R, "EndDate");
    Ruller_EndLoc = number(R, "EndLoc");
    Ruller_AreaSize = number(R, "AreaSize");
    Ruller_AlignType = number(R, "AlignType");
    Ruller_Shape = number(R, "Shape");

    if (const qType* Q = type_named("QuantityArea")) {
        QuantityArea_type = static_cast<int>(Q->get_type_code());
        QuantityArea_FromStation = number(Q, "FromStation");
        QuantityArea_ToStation = number(Q, "ToStation");
    }
    if (const qType* Qs = type_named("QuantitySubArea")) {
        QuantitySubArea_type = static_cast<int>(Qs->get_type_code());
        QuantitySubArea_QuantityArea = number(Qs, "QuantityArea");
    }
    MultiChartLine_MultiChart = number(declared_type(S, "MultiChartLine", "MultiChartLine"), "MultiChart");
    VorelEnumDev_Key = number(type_named("VorelEnumDev"), "Key");
    tl_Project_ProjectDirectionKey = number(type_named("tl_Project"), "ProjectDirectionKey");
}

const Activity_numbers& Shape_property_record::activity_numbers(const qType* type) const {
    const auto found = m_activityTypes.find(type);
    if (found != m_activityTypes.end())
        return found->second;
    Activity_numbers a;
    if (type) {
        a.StartDate = number_or(type, "StartDate", "Start");
        a.EndDate = number_or(type, "EndDate", "End");
        a.end_is_last_day = number(type, "EndDate") < 0 && a.EndDate >= 0;
        a.StartLoc.no = number(type, "StartLoc");
        a.EndLoc.no = number(type, "EndLoc");
        // Without locations of its own the activity is placed by the chainage of its location items.
        const qType* location = type_named("Location");
        if (a.StartLoc.no < 0 && number(type, "StartLocation") >= 0) {
            a.StartLoc.via = number(type, "StartLocation");
            a.StartLoc.no = number(location, "Chainage");
        }
        if (a.EndLoc.no < 0 && number(type, "EndLocation") >= 0) {
            a.EndLoc.via = number(type, "EndLocation");
            a.EndLoc.no = number(location, "Chainage");
        }
        a.Shape = number(type, "Shape");
        a.HistoryMasterShape = number(type, "HistoryMasterShape");
        a._isMilestone = number(type, "_isMilestone");
        a.milestone_without_duration = a._isMilestone < 0 && a.StartDate >= 0 && a.EndDate >= 0;
        a.MilestoneSymbol = number(type, "MilestoneSymbol");
        a.Color = type->Lookup("Color") == member_property ? type->get_property_no("Color") : -1;
        a.Critical = type->Lookup("Critical") == member_property ? type->get_property_no("Critical") : -1;
    }
    return m_activityTypes.emplace(type, a).first->second;
}

std::int32_t Shape_property_record::read_start_raw(const qItem* activity, const Activity_numbers& n) {
    return read_date_raw(activity, n.StartDate);
}

std::int32_t Shape_property_record::read_finish_raw(const qItem* activity, const Activity_numbers& n) {
    const std::int32_t end = read_date_raw(activity, n.EndDate);
    if (!n.end_is_last_day || !activity || activity->get_property(n.EndDate).GetType() != variant::vt_date)
        return end;
    const vq_date start = vq_date::FromData(read_date_raw(activity, n.StartDate));
    return activity_span::finish_of(start, vq_date::FromData(end)).GetData();
}

std::int32_t Shape_property_record::read_date_raw(const qItem* item, int no) {
    if (!item)
        return 0;
    const variant& v = item->get_property(no);
    if (v.GetType() == variant::vt_date)
        return v.GetDate().GetData();
    return static_cast<std::int32_t>(v.ToLong());
}

double Shape_property_record::read_double(const qItem* item, int no) {
    return item ? item->get_property(no).ToNumber().GetDouble() : 0.0;
}

double Shape_property_record::read_double(const qItem* item, const Activity_numbers::Path& path) {
    if (path.via >= 0)
        item = read_item(item, path.via);
    return read_double(item, path.no);
}

long Shape_property_record::read_long(const qItem* item, int no) {
    if (!item)
        return 0;
    const variant& v = item->get_property(no);
    return v.GetType() == variant::vt_item ? 0 : v.ToLong();
}

qItem* Shape_property_record::read_item(const qItem* item, int no) {
    if (!item)
        return nullptr;
    const variant& v = item->get_property(no);
    return v.GetType() == variant::vt_item ? v.GetItem() : nullptr;
}
