// The page designer's wizard: a click asks for an entity type and lays out, on the page being
// designed, a label and a data control for each of the type's marked properties, in columns, with
// consecutive tab orders.
#pragma once

#include "figura/CTool.h"
#include "vqkernel/fit_binding.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRureVevDoc;
class qItem;
class qType;
struct qMember;

class CPageWizardTool : public CTool {
public:
    // One property as the wizard sees it: kind tall_kind gets a tall control, and only properties whose
    // flags hold flag_laid_out are laid out.
    struct Page_wizard_property {
        enum : std::uint32_t { flag_laid_out = 0x1 };
        static constexpr long tall_kind = 260;
        const qMember* member = nullptr;
        long kind = 0;
        std::uint32_t flags = 0;
    };

    // What the wizard asks of the drawing area that designs a page.
    class Page_design_area {
    public:
        virtual ~Page_design_area() = default;
        virtual CRureVevDoc* GetDocument() = 0;
        // The id of the page being designed; false when the area designs none.
        virtual bool GetPageId(long& id) = 0;
        // The page definition: its "Controls" receive the new controls.
        virtual qItem* GetPageDefinition() = 0;
        // The page's rectangle, in the page's units.
        virtual RECT GetPageRect() = 0;
        // The first tab order to give; false when the area does not say.
        virtual bool GetFirstTabOrder(long& order) = 0;
        // Its data server refreshes everything the page shows.
        virtual void RefreshAll() = 0;
        // The area redraws.
        virtual void UpdateGlobal() = 0;
    };

    // What the wizard asks of a drawing area's data server (GetLongData, but for the page rectangle).
    enum Design_query : long {
        // The document, as the checked handle of a Document_face.
        query_document = 142200,
        query_page_id = 140009,
        // The page definition, as its item's handle.
        query_page_definition = 140010,
        // The page's rectangle: asked through Get with a Page_rect_record to fill, so that no address
        // travels in a number.
        query_page_rect = 160000,
        query_first_tab_order = 160002,
    };
    // The data server's refresh of everything the page shows (Run with this code).
    static constexpr long refresh_everything = 0xF0000000L;

    // The record the page's rectangle is filled into: a first word, then left, top, right, bottom.
    struct Page_rect_record {
        long first = 0;
        RECT rect{0, 0, 0, 0};
    };

    // Stands for the document of a page design; an area answers query_document with its handle.
    class Document_face : public CFitFace {
    public:
        explicit Document_face(CRureVevDoc* document = nullptr) noexcept : m_pDocument(document) {}
        CRureVevDoc* GetDocument() const noexcept { return m_pDocument; }
        void SetDocument(CRureVevDoc* document) noexcept { m_pDocument = document; }

    private:
        CRureVevDoc* m_pDocument;
    };

    static constexpr long tool_id = 61290;
    static constexpr long message_source = 253;
    // Asks the user for the type to lay out; null when cancelled. The type selection dialog asks unless
    // another chooser is set.
    using Type_chooser = std::function<qType*(CRureVevDoc*)>;

    explicit CPageWizardTool(long nToolId = tool_id);
    void OnSelect() override {}

    void SetTypeChooser(Type_chooser chooser) { m_chooser = std::move(chooser); }
    // A click in the drawing area of the press's context, which answers the design queries; always
    // consumed (1).
    int OnLButtonDown(int x, int y, int convert) override;
    // A click in the area; always consumed (1). Nothing changes when no type is chosen or the area
    // designs no page.
    int OnLButtonDown(Page_design_area& area, UINT nFlags, POINT point);
    // Lays the type's marked properties out on the area's page; the number of controls made.
    int GenerateControlsForType(Page_design_area& area, qType* type, long nPageId);
    int GenerateControls(Page_design_area& area, const std::vector<Page_wizard_property>& properties,
                         long nPageId);
    // The document found at the last click.
    CRureVevDoc* GetDocument() const noexcept { return m_pDocument; }

    // The kernel keeps no mark or control kind per property: every property of a type is offered, in
    // the type's order, with the plain kind.
    static std::vector<Page_wizard_property> PropertiesOf(const qType& type);

private:
    CRureVevDoc* m_pDocument = nullptr;
    // The type whose properties are being generated, while they are.
    const qType* m_generating = nullptr;
    Type_chooser m_chooser;
};
