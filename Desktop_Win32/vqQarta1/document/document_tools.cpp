#include "document/document_tools.h"

#include "document/Document_host.h"

#include "figura/CGraphicsManager.h"
#include "figura/edit_tools.h"

#include <memory>

namespace {

constexpr long pointer_tool_id = 60000;

struct Dialog_control_tool {
    long id;
    long control_kind;
    long cursor;
};

// In installation order.
constexpr Dialog_control_tool dialog_control_tools[] = {
    {61280, 0, 246},  {61282, 1, 247},  {61286, 2, 250},  {61284, 3, 245},  {61285, 5, 249},  {61283, 6, 248},
    {61281, 7, 251},  {61289, 10, 252}, {61292, 12, 249}, {61293, 17, 249}, {61297, 15, 298}, {61298, 4, 249},
    {61299, 43, 249}, {61300, 42, 125}, {61294, 20, 290}, {61295, 21, 289},
};

struct Link_tool {
    long id;
    long link_code;
    long line_mode;
};

constexpr Link_tool link_tools[] = {
    {60237, 163971073, 0},
    {60238, 163971074, 1},
    {60239, 163971075, 1},
};

struct Arranger {
    long id;
    long arrangement;
};

constexpr Arranger arrangers[] = {
    {60020, 1}, {60021, 3}, {60023, 32}, {60024, 256}, {60025, 512}, {60027, 2}, {60028, 4},
};

} // namespace

bool install_document_tools(CGraphicsManager* manager) {
    if (manager == nullptr)
        return false;
    manager->AddTool(std::make_unique<CPointerTool>(pointer_tool_id));
    manager->AddTool(std::make_unique<CMoverTool>());
    manager->AddTool(std::make_unique<CSizerTool>(60002));
    for (long id : {60003L, 60008L, 60009L})
        manager->AddTool(std::make_unique<CMultiSelSizerTool>(id));
    for (const auto& t : dialog_control_tools)
        manager->AddTool(std::make_unique<CDlgCtrlTool>(t.id, t.control_kind, t.cursor));
    auto selecting = std::make_unique<CPointerTool>(61296);
    selecting->SetSelectingUpdateFlag(3);
    manager->AddTool(std::move(selecting));
    for (const auto& t : link_tools) {
        auto link = std::make_unique<CLinkTool>(t.id, t.link_code);
        link->SetDrawLinkLineMode(t.line_mode);
        manager->AddTool(std::move(link));
    }
    if (Document_host* host = Document_host::get())
        if (std::unique_ptr<CTool> wizard = host->make_page_wizard_tool())
            manager->AddTool(std::move(wizard));
    for (const auto& a : arrangers)
        manager->AddTool(std::make_unique<CFigureArranger>(a.id, a.arrangement));
    manager->AddTool(std::make_unique<CMultiSelLargerTool>(60007));
    return manager->SelectTool(pointer_tool_id);
}
