// Entity grids over the default repository's planning model: each cell kind edits its activity, the
// grid's keys, row actions and script methods, and the host controls.
#include "entity_fixture.h"

#include "vqframe/CFocusState.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/clipboard_items.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/ctl_common.h"
#include "win32/input_injection.h"

#include <functional>
#include <vector>

using CPatternObject = CEntityListGridItem::CPatternObject;

using CCommonLine = CEntityListGridItem::CCommonLine;

namespace {

using entitytest::Planning_grid;
using namespace entitytest;

std::string text_of(qItem* item, const char* property) {
    variant v;
    item->GetProperty(Qarta_server::get_current_calling_thread(), property, v);
    if (v.GetType() == variant::vt_item)
        return v.GetItem() ? v.GetItem()->GetDisplayText().str() : std::string();
    return v.ToString().str();
}

class EntityCells : public Planning_grid {};

TEST_F(EntityCells, TextAndTreeCellsEditInPlace) {
    make_grid();
    struct Case {
        int col;
        const char* typed;
        const char* property;
    } cases[] = {
        {col_name, "Site clearing", "Name"},
        {col_code, "A\"11\"; self.Name = 0", "Code"},
    };
    for (const Case& c : cases) {
        focus(c.col, 0);
        key(VK_F2);
        CVQTextObject* edit = CVQTextObject::GetActiveEdit();
        ASSERT_NE(edit, nullptr) << c.property;
        SetWindowTextA(edit->GetEditWindow(), c.typed);
        SendMessageA(edit->GetEditWindow(), WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(text_of(activity(0), c.property), c.typed);
        EXPECT_EQ(cell(c.col, 0)->GetItemText(), c.typed);
    }
    EXPECT_EQ(text_of(activity(0), "Name"), "Site clearing") << "the typed code never ran as a statement";
}

TEST_F(EntityCells, DateCellsTakeDatesAndRefuseOtherText) {
    make_grid();
    auto* date = dynamic_cast<CEntityDateGridItem*>(cell(col_start, 1));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetItemText(), "10/02/2025");
    struct Case {
        const char* typed;
        bool taken;
        const char* shown;
    } cases[] = {
        {"2025-04-01", true, "01/04/2025"},
        {"15/05/2025", true, "15/05/2025"},
        {"31/02/2025", false, "15/05/2025"},
        {"soon", false, "15/05/2025"},
    };
    for (const Case& c : cases) {
        focus(col_start, 1);
        key(VK_F2);
        CVQTextObject* edit = CVQTextObject::GetActiveEdit();
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit->GetEditWindow(), c.typed);
        SendMessageA(edit->GetEditWindow(), WM_KEYDOWN, VK_RETURN, 0);
        date = dynamic_cast<CEntityDateGridItem*>(cell(col_start, 1));
        EXPECT_EQ(date->GetItemText(), c.shown) << c.typed;
        EXPECT_EQ(CDateGridItem::FormatDate(
                      activity(1)->get_property(activity_type->get_property_no("Start")).GetDate()),
                  c.shown)
            << c.typed;
        EXPECT_EQ(date->GetLastError().empty(), c.taken) << c.typed;
    }
}

TEST_F(EntityCells, ListCellsChooseFromTheRepositoryCalendars) {
    make_grid();
    focus(col_calendar, 2);
    key(VK_F4);
    auto* list = dynamic_cast<CEntityListGridItem*>(cell(col_calendar, 2));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsDroppedDown());
    const auto& entries = list->GetDropDown().GetEntries();
    ASSERT_EQ(entries.size(), 4u) << "the empty choice and three calendars; " << list->GetLastError();
    EXPECT_EQ(entries[0].text, "<none>");
    EXPECT_EQ(entries[1].text, "Standard");
    EXPECT_EQ(list->GetDropDown().GetCurrent(), 0) << "no calendar yet: the empty choice is current";
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_FALSE(list->IsDroppedDown());
    EXPECT_EQ(text_of(activity(2), "Calendar"), "Continuo");
    EXPECT_EQ(list->GetItemText(), "Continuo");
    EXPECT_EQ(list->GetChoicePath(), "Calendar");
    // A typed text picks the choice that shows it; anything else is refused.
    EXPECT_TRUE(list->SetItemText("standard"));
    EXPECT_EQ(text_of(activity(2), "Calendar"), "Standard");
    EXPECT_FALSE(list->SetItemText("Lunar"));
    EXPECT_EQ(text_of(activity(2), "Calendar"), "Standard");
    EXPECT_TRUE(list->Choose(0));
    EXPECT_EQ(text_of(activity(2), "Calendar"), "");
}

TEST_F(EntityCells, PaletteCellsPickAColourByClick) {
    make_grid();
    focus(col_color, 0);
    key(VK_F4);
    auto* palette = dynamic_cast<CEntityPaletteGridItem*>(cell(col_color, 0));
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->IsDroppedDown());
    // "Red" is the sixth entry.
    const int y = 5 * Cell_drop_down::entry_height + 4;
    SendMessageA(palette->GetDropDown().GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
    EXPECT_FALSE(palette->IsDroppedDown());
    EXPECT_EQ(activity(0)->getQLong("Color"), 0x0000FF);
    EXPECT_EQ(palette->GetItemText(), "#FF0000");
    EXPECT_TRUE(palette->SetItemText("#102030"));
    EXPECT_EQ(activity(0)->getQLong("Color"), 0x302010);
    EXPECT_FALSE(palette->SetItemText("red"));
}

TEST_F(EntityCells, CheckCellsToggleThroughTheirDestinationStatement) {
    make_grid();
    focus(col_done, 3);
    auto* check = dynamic_cast<CEntityCheckGridItem*>(cell(col_done, 3));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->IsChecked());
    key(VK_SPACE);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(activity(3)->get_property(activity_type->get_property_no("Progress")).ToLong(), 100);
    const RECT box = check->GetBoxRect();
    SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(box.left + 3, box.top + 3));
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(activity(3)->get_property(activity_type->get_property_no("Progress")).ToLong(), 0);
}

TEST_F(EntityCells, PasswordCellsShowMarksAndCopyNothing) {
    make_grid();
    CVQGridItem* pin = cell(col_pin, 0);
    ASSERT_NE(pin, nullptr);
    auto* text = dynamic_cast<CVQTextGridItem*>(pin);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextObject().GetDisplayText(), "***");
    EXPECT_EQ(pin->GetItemText(), "");
    grid->EnableMultiFocus(true);
    grid->SelectDataRow(0, true);
    EXPECT_EQ(grid->GetCopyText(), "Clearing\tA10\t03/02/2025\t\t#00C000\t1\t\r\n");
}

// A cell writes through its destination, else its value expression, by the user-input rule.
TEST_F(EntityCells, TheWriteFollowsTheUserInputRule) {
    struct Writer : Entity_cell_binding {
        using Entity_cell_binding::WriteValue;
    };
    struct Case {
        const char* value;
        const char* destination;
        const char* expected; // the activity's name afterwards
    } const cases[] = {
        {"self.Name", "", "typed"},
        {"self.Name", "self.Name", "typed"},
        {"self.Name", "self.Name = userinput + \"!\"", "typed!"},
        {"self.Name", "self.Name = (\"fixed\")", "fixed"},
    };
    qItem* row = activity(1);
    const int name = activity_type->get_property_no("Name");
    for (const Case& c : cases) {
        row->set_property(thread, name, variant("before"));
        thread->commit_transaction();
        Writer cell;
        cell.SetExpressions(c.value, c.destination);
        EXPECT_TRUE(cell.WriteValue(row, variant("typed"))) << c.destination << ": " << cell.GetLastError();
        EXPECT_EQ(row->getQString("Name").str(), c.expected) << c.value << " / " << c.destination;
    }
}

class EntityGrid : public Planning_grid {};

TEST_F(EntityCells, WhichCellAColumnGivesARow) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    const long activityId = static_cast<long>(activity_type->get_type_code());
    // The code column takes activities only; the start column any item.
    CEntityFactoryColumn code = *f->GetColumnAt(col_code);
    code.typeId = activityId;
    code.kind = 3;
    f->SetColumnAt(code, col_code);
    Doc_item* row = CVQDocItem::GetItemCommunicator(activity(0));
    Doc_item* other = CVQDocItem::GetItemCommunicator(project);
    struct Case {
        const char* what;
        int shown;
        Doc_item* row;
        const char* cell;
        bool editable;
    } cases[] = {
        {"no such column: a plain text", col_count, row, "CVQTextGridItem", false},
        {"a typed column on its type", col_code, row, "CEntityListGridItem", true},
        {"a typed column on another type", col_code, other, "CVQTextGridItem", false},
        {"an untyped column on another type", col_start, other, "CEntityDateGridItem", true},
        {"a list column", col_calendar, row, "CEntityListGridItem", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CVQGridItem> cell(f->CreateCellItem(c.shown, 0, c.row));
        ASSERT_NE(cell, nullptr) << c.what;
        EXPECT_STREQ(cell->GetClassName(), c.cell) << c.what;
        auto* colored = dynamic_cast<CVQColorGridItem*>(cell.get());
        ASSERT_NE(colored, nullptr) << c.what;
        EXPECT_EQ(colored->IsEditable(), c.editable) << c.what;
    }
    // Numbers stand to the right; every cell of an entity grid draws its bottom and right lines unless
    // the grid's flags say otherwise.
    std::unique_ptr<CVQGridItem> number(f->CreateCellItem(col_code, 0, row));
    EXPECT_EQ(dynamic_cast<CVQTextGridItem*>(number.get())->GetTextObject().GetAlignment(), UINT{DT_RIGHT});
    EXPECT_EQ(dynamic_cast<CVQColorGridItem*>(number.get())->GetEdgeStyle(),
              CVQColorGridItem::edge_bottom | CVQColorGridItem::edge_right);
    grid->SetGridFlags(grid->GetGridFlags() | CFitGrid::flag_no_edge_bottom);
    std::unique_ptr<CVQGridItem> flat(f->CreateCellItem(col_code, 0, row));
    EXPECT_EQ(dynamic_cast<CVQColorGridItem*>(flat.get())->GetEdgeStyle(), CVQColorGridItem::edge_right);
}

// Every column that is no check, date or palette column is a list cell: a value cell edits its text
// and offers a choice only with something to choose from; a reference cell chooses.
TEST_F(EntityCells, ColumnsWithoutACollectionAreListCellsByTheirDataKind) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    struct Case {
        const char* what;
        long kind, displayType;
        const char* value;
        const char* format;
        const char* cell;
        long mode;
        bool editable, offersChoice;
        UINT alignment;
        const char* text;
    } cases[] = {
        {"a text", 2, 0, "self.Code", "", "CEntityListGridItem", 6, true, false, DT_LEFT, "A10"},
        {"the item itself", 0, 0, "self.Name", "", "CEntityListGridItem", 6, true, false, DT_LEFT,
         "Clearing"},
        {"a number shown through the format", 3, 0, "self.Progress", "%.2f", "CEntityListGridItem", 6, true,
         false, DT_RIGHT, "100.00"},
        {"a number as a colour", 3, 1, "self.Color", "", "CEntityPaletteGridItem", 0, true, false, DT_LEFT,
         ""},
        {"a computed value takes no typing", 10, 0, "self.Code + \"!\"", "", "CEntityListGridItem", 6, false,
         false, DT_LEFT, "A10!"},
        {"a reference", CEntityItemFactory::kind_item_reference, 0, "self.Calendar", "",
         "CEntityListGridItem", 2, false, false, DT_LEFT, ""},
    };
    const CEntityFactoryColumn original = *f->GetColumnAt(col_code);
    for (const Case& c : cases) {
        CEntityFactoryColumn code = original;
        code.kind = c.kind;
        code.displayType = c.displayType;
        code.expression = c.value;
        code.format = c.format;
        code.cellKind = Entity_cell_kind::list;
        if (c.displayType == 1)
            code.cellKind = Entity_cell_kind::palette;
        f->SetColumnAt(code, col_code);
        std::unique_ptr<CVQGridItem> cell(
            f->CreateCellItem(col_code, 0, CVQDocItem::GetItemCommunicator(activity(0))));
        ASSERT_NE(cell, nullptr) << c.what;
        EXPECT_STREQ(cell->GetClassName(), c.cell) << c.what;
        EXPECT_EQ(dynamic_cast<CVQColorGridItem*>(cell.get())->IsEditable(), c.editable) << c.what;
        auto* list = dynamic_cast<CEntityListGridItem*>(cell.get());
        if (list == nullptr)
            continue;
        EXPECT_EQ(list->GetItemMode(), c.mode) << c.what;
        EXPECT_EQ(list->OffersChoice(), c.offersChoice) << c.what;
        EXPECT_EQ(list->GetTextObject().GetAlignment(), c.alignment) << c.what;
        if (c.kind != CEntityItemFactory::kind_item_reference)
            EXPECT_EQ(list->GetItemText(), c.text) << c.what;
    }
    f->SetColumnAt(original, col_code);
}

TEST_F(EntityCells, ListCellsTakeTheirColumnsChoiceSettings) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    struct Case {
        const char* what;
        long kind, flags, displayType;
        long mode;
        bool choice, option2, none, editable;
        long secondEdit;
    } cases[] = {
        {"a value list", 0, 0x00, 0, 6, true, false, false, true, 0},
        {"a property's value list", 2, 0xA4, 0, 7, true, true, true, true, 0},
        {"a reference without choice", CEntityItemFactory::kind_item_reference, 0x04, 0, 3, false, false,
         false, false, 1},
        {"a reference with choice", CEntityItemFactory::kind_item_reference, 0x14, 0, 3, true, false, false,
         false, 1},
        {"a reference typed in", CEntityItemFactory::kind_item_reference, 0x10, 13, 2, true, false, false,
         true, 1},
    };
    for (const Case& c : cases) {
        CEntityFactoryColumn calendar = *f->GetColumnAt(col_calendar);
        calendar.kind = c.kind;
        calendar.flags = c.flags;
        calendar.displayType = c.displayType;
        calendar.allowNone = false;
        f->SetColumnAt(calendar, col_calendar);
        std::unique_ptr<CVQGridItem> cell(
            f->CreateCellItem(col_calendar, 0, CVQDocItem::GetItemCommunicator(activity(0))));
        auto* list = dynamic_cast<CEntityListGridItem*>(cell.get());
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(list->GetItemMode(), c.mode) << c.what;
        EXPECT_EQ(list->IsChoiceEnabled(), c.choice) << c.what;
        EXPECT_EQ(list->GetOption2(), c.option2) << c.what;
        EXPECT_EQ(list->IsNoneAllowed(), c.none) << c.what;
        EXPECT_EQ(list->IsEditable(), c.editable) << c.what;
        EXPECT_EQ(list->GetSecondEditOn(), c.secondEdit) << c.what;
    }
    // A read-only grid's cells are not edited and offer no choice.
    f->SetReadOnly(true);
    std::unique_ptr<CVQGridItem> cell(
        f->CreateCellItem(col_calendar, 0, CVQDocItem::GetItemCommunicator(activity(0))));
    auto* list = dynamic_cast<CEntityListGridItem*>(cell.get());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsEditable());
    EXPECT_FALSE(list->IsChoiceEnabled());
}

TEST_F(EntityCells, TheFirstShownColumnOfATreeIsTheTreeCell) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    CVQTreeDocPort tree;
    tree.SetRootItem(project, false);
    tree.SetChildrenRule([this](qItem* item) {
        return item == project ? std::vector<qItem*>{activity(0), activity(1)} : std::vector<qItem*>{};
    });
    f->SetDocPort(&tree);
    Doc_item* node = tree.ReadFirst();
    ASSERT_NE(node, nullptr);
    CEntityFactoryColumn first = *f->GetColumnAt(col_name);
    first.expression = "This";
    first.cellKind = Entity_cell_kind::text;
    f->SetColumnAt(first, col_name);
    std::unique_ptr<CVQGridItem> cell(f->CreateCellItem(0, 0, node));
    auto* treeCell = dynamic_cast<CEntityTreeGridItem*>(cell.get());
    ASSERT_NE(treeCell, nullptr) << "whatever the column's kind";
    EXPECT_EQ(treeCell->GetValueExpression(), "") << "\"this\" shows the row's item itself";
    EXPECT_FALSE(treeCell->IsEditable()) << "without a destination";
    EXPECT_EQ(treeCell->GetItemMode(), 2);
    EXPECT_EQ(treeCell->GetTreeOptions(), 0x1 | 0x2 | 0x4) << "a port with no flags set";
    std::unique_ptr<CVQGridItem> second(f->CreateCellItem(1, 0, node));
    EXPECT_STREQ(second->GetClassName(), "CEntityListGridItem");
    // Moved to the front, the code column is the tree column.
    ASSERT_TRUE(f->MoveColToPosition(1, 0));
    std::unique_ptr<CVQGridItem> moved(f->CreateCellItem(0, 0, node));
    auto* movedTree = dynamic_cast<CEntityTreeGridItem*>(moved.get());
    ASSERT_NE(movedTree, nullptr);
    EXPECT_EQ(movedTree->GetValueExpression(), "self.Code");
    EXPECT_TRUE(movedTree->IsEditable());
    // A super port's flags set the options: 0x1 gives 0x10, 0x200 takes 0x1, 0x80000 gives 0x100.
    CSuperDocPort super;
    super.SetRootItem(project, false);
    super.SetChildrenRule([this](qItem* item) {
        return item == project ? std::vector<qItem*>{activity(0)} : std::vector<qItem*>{};
    });
    super.SetFlag(0x1 | 0x200 | 0x80000, true);
    f->SetDocPort(&super);
    std::unique_ptr<CVQGridItem> flagged(f->CreateCellItem(0, 0, super.ReadFirst()));
    auto* flaggedTree = dynamic_cast<CEntityTreeGridItem*>(flagged.get());
    ASSERT_NE(flaggedTree, nullptr);
    EXPECT_EQ(flaggedTree->GetTreeOptions(), 0x10 | 0x4 | 0x2 | 0x100);
    f->SetDocPort(nullptr);
}

TEST_F(EntityGrid, DeleteAndNewElementRespectReadOnly) {
    make_grid();
    control->GetFactory()->SetReadOnly(true);
    focus(col_code, 1);
    key(VK_DELETE);
    key(VK_F3);
    EXPECT_EQ(activities->GetElementsNo(), 6);
    control->GetFactory()->SetReadOnly(false);
    key(VK_DELETE);
    EXPECT_EQ(activities->GetElementsNo(), 5);
    EXPECT_EQ(text_of(activity(1), "Name"), "Drainage");
    key(VK_F3);
    ASSERT_EQ(activities->GetElementsNo(), 6);
    EXPECT_EQ(grid->GetFocusedQItem(), activity(5)) << "the new element has the focus";
}

TEST_F(EntityGrid, AddingRunsTheFormsActionWithTheRowAsElementBeforeThePortAdds) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    struct Case {
        const char* what;
        bool readOnly;
        bool f4;
        const char* newAction;
        const char* f4Action;
        int added;
        const char* code; // the focused row's code afterwards
    } cases[] = {
        {"a read-only grid adds nothing, and that is no failure", true, false, "", "", 0, "A30"},
        {"no action: the port adds", false, false, "", "", 1, "A30"},
        {"an action that did the work", false, false, "element.Code = \"picked\"; done = 1", "", 0, "picked"},
        {"an action that did nothing: the port adds", false, false, "element.Code = \"seen\"; done = 0", "",
         1, "seen"},
        {"F4 runs its own action only", false, true, "element.Code = \"new\"; done = 1",
         "element.Code = \"f4\"; done = 0", 0, "f4"},
        {"F4 without an action: the port adds", false, true, "", "", 1, "f4"},
    };
    Qvm_interpreter interpreter;
    interpreter.SetElementRef(kernel::script::Value::from_long(7));
    for (const Case& c : cases) {
        f->SetReadOnly(c.readOnly);
        f->SetAction("_ppActionOnNewElement", c.newAction);
        f->SetAction("_ppActionOnF4", c.f4Action);
        focus(col_code, 2);
        grid->RememberFocusItem(); // as the key or menu command does before it acts
        const int before = activities->GetElementsNo();
        EXPECT_TRUE(grid->NewElement(c.f4)) << c.what;
        EXPECT_EQ(activities->GetElementsNo(), before + c.added) << c.what;
        EXPECT_EQ(text_of(activity(2), "Code"), c.code) << c.what;
        if (c.added != 0)
            EXPECT_EQ(grid->GetFocusedQItem(), activities->GetAt(before)) << c.what << ": the new element";
        EXPECT_EQ(f->GetPendingFocusRow(), -1) << c.what;
    }
    EXPECT_EQ(kernel::binding::to_variant(interpreter.machine().element).ToLong(), 7)
        << "the element the scripts saw is put back";
    interpreter.SetElementRef(kernel::script::Value());
}

TEST_F(EntityGrid, F4AddsOnAPlainCellAndOpensADropDownCell) {
    make_grid();
    focus(col_code, 1);
    key(VK_F4);
    EXPECT_EQ(activities->GetElementsNo(), 7);
    focus(col_calendar, 1);
    key(VK_F4);
    EXPECT_EQ(activities->GetElementsNo(), 7);
    auto* list = dynamic_cast<CEntityListGridItem*>(cell(col_calendar, 1));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsDroppedDown());
    key(VK_ESCAPE);
}

TEST_F(EntityGrid, AKeyACellPassesOnGoesToTheKeyTableOnly) {
    make_grid();
    control->GetFactory()->SetAction("_ppActionOnKeyInRow", "self.Code = \"script\"; handled = 1");
    focus(col_code, 1);
    auto pass = [&](UINT vk) { return SendMessageA(grid->m_hWnd, CFitEntityGrid::item_key_message, vk, 0); };
    EXPECT_EQ(pass(VK_F3), 1);
    EXPECT_EQ(activities->GetElementsNo(), 7);
    EXPECT_EQ(pass('Q'), 0) << "a key the table does not know";
    EXPECT_EQ(text_of(activity(1), "Code"), "A20") << "no key script ran";
    // A key the table leaves goes to the grid's own keys: Down moves the focus a row.
    focus(col_code, 1);
    EXPECT_EQ(pass(VK_DOWN), 0);
    EXPECT_EQ(grid->GetFocusDataRow(), 2);
}

// The searches go through the port; F7 and Shift+F7 go on with the text of the last FindFirst.
TEST_F(EntityGrid, SearchesGoThroughThePortAndF7GoesOnWithTheLastText) {
    make_grid();
    const std::string name = text_of(activity(2), "Name");
    ASSERT_TRUE(grid->FindFirst(&name));
    EXPECT_EQ(grid->GetFocusedQItem(), activity(2));
    EXPECT_EQ(grid->GetLastSearchText(), name);
    key(VK_F7);
    EXPECT_EQ(grid->GetFocusedQItem(), activity(2)) << "no later element has that name";
    // The empty text fits every element.
    const std::string any;
    ASSERT_TRUE(grid->FindLast(&any));
    EXPECT_EQ(grid->GetFocusedQItem(), activity(5));
    ASSERT_TRUE(grid->FindPrev(&any));
    EXPECT_EQ(grid->GetFocusedQItem(), activity(4));
    // Without a focused item, F7 searches from the first element.
    ASSERT_TRUE(grid->ClearFocusedItem());
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
    key(VK_F7);
    EXPECT_EQ(grid->GetFocusedQItem(), activity(2));
    // An incremental search opened on a list cell compares what its column shows: here the codes.
    focus(col_code, 0);
    ASSERT_TRUE(grid->StartISearch(text_of(activity(3), "Code")));
    EXPECT_EQ(grid->GetFocusedQItem(), activity(3));
    EXPECT_EQ(grid->GetEntityPort()->GetSearchExpression(), "self.Code");
    grid->OnCloseSearch();
    EXPECT_EQ(grid->GetEntityPort()->GetSearchExpression(), "");
}

// A script of the grid runs in the context of the window that hosts the grid's control.
TEST_F(EntityGrid, ScriptsRunInTheContextOfTheWindowAboveTheGridsControl) {
    make_grid();
    Doc_item* row = CVQDocItem::GetItemCommunicator(activity(0));
    const long token = grid->PreEvaluate(row);
    ASSERT_NE(token, 0);
    EXPECT_EQ(ctrl_evaluation_owner(), static_cast<void*>(parent));
    EXPECT_EQ(ctrl_evaluation_control(), dynamic_cast<CFitClient*>(row));
    grid->PostEvaluate(token);
    EXPECT_EQ(ctrl_evaluation_owner(), nullptr);
    CFitEntityGrid loose;
    EXPECT_EQ(loose.PreEvaluate(row), 0) << "a grid without a window notes nothing";
}

TEST_F(EntityGrid, ARowScriptEndsItsEvaluationAlsoWhenItDeletesItsOwnItem) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    MSG enter{grid->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    struct Case {
        const char* what;
        const char* action;
        int left;
    } cases[] = {{"a script that writes", "self.Code = \"opened\"", 6},
                 {"a script that deletes its row's item", "self.Delete", 5}};
    for (const Case& c : cases) {
        f->SetAction("_ppActionOnRowDblClick", c.action);
        focus(col_code, 1);
        win32::inject_key(VK_SHIFT, true);
        win32::pump_messages();
        EXPECT_TRUE(grid->PreTranslateMessage(&enter)) << c.what;
        win32::inject_key(VK_SHIFT, false);
        win32::pump_messages();
        EXPECT_EQ(activities->GetElementsNo(), c.left) << c.what;
        EXPECT_EQ(ctrl_evaluation_owner(), nullptr) << c.what << ": no evaluation outlives its script";
    }
}

TEST_F(EntityGrid, ThePointerComingAndGoingPaintsTheWholeGridAnew) {
    make_grid();
    RECT client{};
    ::GetClientRect(grid->m_hWnd, &client);
    RECT pending{};
    const auto all_pending = [&] {
        return ::GetUpdateRect(grid->m_hWnd, &pending, FALSE) && pending.left == client.left &&
               pending.top == client.top && pending.right == client.right && pending.bottom == client.bottom;
    };
    grid->UpdateWindow();
    ASSERT_FALSE(::GetUpdateRect(grid->m_hWnd, &pending, FALSE));
    SendMessageA(grid->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    EXPECT_TRUE(grid->IsMouseOver());
    EXPECT_TRUE(all_pending()) << "the pointer came";
    grid->UpdateWindow();
    SendMessageA(grid->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
    EXPECT_FALSE(::GetUpdateRect(grid->m_hWnd, &pending, FALSE)) << "moving over it paints nothing";
    SendMessageA(grid->m_hWnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(grid->IsMouseOver());
    EXPECT_TRUE(all_pending()) << "the pointer left";
}

TEST_F(EntityGrid, ReadOnlyFromTheGridGoesToItsFactoryAndShowsAtOnce) {
    make_grid();
    auto editable = [&] { return dynamic_cast<CVQColorGridItem*>(cell(col_code, 1))->IsEditable(); };
    ASSERT_TRUE(editable());
    EXPECT_FALSE(grid->SetReadOnly(true)) << "the flag before";
    EXPECT_TRUE(control->GetFactory()->IsReadOnly());
    EXPECT_FALSE(editable()) << "the cells are made again";
    EXPECT_TRUE(grid->SetReadOnly(true));
    EXPECT_TRUE(grid->SetReadOnly(false));
    EXPECT_TRUE(editable());
}

// The operations on the focused row act on the cell a key or menu command found focused.
TEST_F(EntityGrid, EachKeyRemembersTheFocusedCellTheRowOperationsActOn) {
    make_grid();
    focus(col_code, 1);
    EXPECT_FALSE(grid->DeleteFocusedElement()) << "no key or command has arrived yet";
    EXPECT_EQ(activities->GetElementsNo(), 6);
    key(VK_SHIFT);
    EXPECT_EQ(grid->GetRememberedFocusItem(), grid->GetFocusItem());
    key(VK_DELETE);
    EXPECT_EQ(activities->GetElementsNo(), 5);
    EXPECT_EQ(text_of(activity(1), "Name"), "Drainage");
}

TEST_F(EntityGrid, DeletingIsOneUndoStepAndTheFormsActionRunsOnAReadOnlyGridToo) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    struct Case {
        const char* what;
        bool readOnly;
        const char* action;
        bool done;
        int count;
        const char* name; // row 1's name after the deletion
    } cases[] = {
        {"read-only without an action refuses", true, "", false, 6, "Earthworks"},
        {"read-only with an action runs it", true, "self.Name = \"gone\"; self.Code = \"x\"", true, 6,
         "gone"},
        {"the port deletes", false, "", true, 5, "Drainage"},
        {"an action that deletes the row's item", false, "self.Delete", true, 5, "Drainage"},
    };
    for (const Case& c : cases) {
        f->SetReadOnly(c.readOnly);
        f->SetAction("_ppActionOnDeleteElement", c.action);
        focus(col_code, 1);
        qItem* row = activity(1);
        // An edit before the deletion stays a step of its own.
        row->SetProperty(thread, "Start", variant(vq_date(2025, 3, 3)));
        const std::string edited = text_of(row, "Start");
        grid->RememberFocusItem();
        EXPECT_EQ(grid->DeleteFocusedElement(), c.done) << c.what;
        EXPECT_EQ(activities->GetElementsNo(), c.count) << c.what;
        EXPECT_EQ(text_of(activity(1), "Name"), c.name) << c.what;
        if (!c.done)
            continue;
        ASSERT_TRUE(thread->undo()) << c.what;
        EXPECT_EQ(activities->GetElementsNo(), 6) << c.what;
        EXPECT_EQ(text_of(activity(1), "Name"), "Earthworks") << c.what;
        EXPECT_EQ(text_of(activity(1), "Code"), "A20") << c.what;
        EXPECT_EQ(text_of(activity(1), "Start"), edited) << c.what << ": the edit before stays";
    }
}

TEST_F(EntityGrid, ATreesRowsAddToAndGoFromTheCollectionThatListsTheirNodeAndTellTheChoiceItsPath) {
    make_grid();
    CSuperDocPort port;
    port.SetRootItem(project, true);
    port.SetExpandLevel(1);
    CEntityItemFactory* f = control->GetFactory();
    f->SetDocPort(&port);
    grid->RereadRows(-1, 1, 0);
    auto row_of = [&](qItem* item) {
        for (long r = 0; f->GetRowDocItem(r) != nullptr; ++r)
            if (f->GetRowDocItem(r)->GetQItem() == item)
                return r;
        return -1L;
    };
    const long row = row_of(activity(1));
    ASSERT_GE(row, 0);
    focus(col_code, row);
    const qItemPtr gone(activity(1));
    grid->RememberFocusItem();
    EXPECT_TRUE(grid->DeleteFocusedElement());
    EXPECT_EQ(activities->GetElementsNo(), 5);
    EXPECT_EQ(row_of(gone.get()), -1) << "the tree was read again";
    focus(col_code, row_of(activity(2)));
    grid->RememberFocusItem();
    EXPECT_TRUE(grid->NewElement(false));
    EXPECT_EQ(activities->GetElementsNo(), 6) << "a sibling of the focused node";
    // The port's flag 16 asks for one more reading of the tree; the refresh fields do not outlive it.
    EXPECT_FALSE(port.IsFlagSet(16));
    EXPECT_EQ(port.GetRefreshParent(), nullptr);
    EXPECT_EQ(port.GetInsertionSibling(), nullptr);

    // The scripts that add and delete on a tree row see the node's path while they run.
    f->SetAction("_ppActionOnNewElement", "element.Code = choicepath; done = 1");
    f->SetAction("_ppActionOnDeleteElement", "self.Name = choicepath");
    port.SetFlag(16, true);
    const long added = row_of(activity(2));
    focus(col_code, added);
    const std::string addedPath = dynamic_cast<CSuperDocItem*>(grid->GetFocusedItem())->GetPath();
    key(VK_F3);
    EXPECT_EQ(text_of(activity(2), "Code"), addedPath);
    EXPECT_FALSE(port.IsFlagSet(16)) << "cleared by the refresh after the addition";
    focus(col_code, row_of(activity(2)));
    key(VK_DELETE);
    EXPECT_EQ(text_of(activity(2), "Name"), addedPath);
    Qvm_interpreter vars;
    EXPECT_EQ(kernel::binding::to_variant(vars.GetValue("choicepath")).ToString().str(), "");
    f->SetAction("_ppActionOnNewElement", "");
    f->SetAction("_ppActionOnDeleteElement", "");

    // A right press on a tree's row tells the port what the menu about to open is about.
    const long third = row_of(activity(3));
    CVQGridItem* pressed = cell(col_code, third);
    ASSERT_NE(pressed, nullptr);
    const RECT r = pressed->GetRect();
    SendMessageA(grid->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.left + 3, (r.top + r.bottom) / 2));
    EXPECT_EQ(CSuperDocPort::GetMenuInfoItem(), activity(3));
    ASSERT_NE(CSuperDocPort::GetMenuInfoNode(), nullptr);
    EXPECT_EQ(CSuperDocPort::GetMenuInfoNode()->GetQItem(), activity(3));

    // The choice of a tree row sees the path of its node while the action runs.
    f->SetAction("_ppActionOnRowChoice", "self.Code = choicepath");
    focus(col_code, row_of(activity(3)));
    auto* node = dynamic_cast<CSuperDocItem*>(grid->GetFocusedItem());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(grid->DoChoiceRowAction(activity(3)));
    EXPECT_EQ(text_of(activity(3), "Code"), node->GetPath());
    Qvm_interpreter interpreter;
    EXPECT_EQ(kernel::binding::to_variant(interpreter.GetValue("choicepath")).ToString().str(), "");
    f->SetDocPort(nullptr);
}

TEST_F(EntityGrid, TheClipboardCarriesTheRowsItemsUnlessTheGridOrItsFormForbids) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    auto command = [&](UINT id) { SendMessageA(grid->m_hWnd, WM_COMMAND, id, 0); };
    auto on_clipboard = [] { return Clipboard_selection_tool::items(); };
    struct Case {
        const char* what;
        std::function<void()> setup;
        UINT id;
        std::vector<qItem*> clipboard; // what the clipboard holds afterwards
        int count;
    };
    win32::detail::clipboard_set_text("");
    qItem* third = activity(2);
    const Case cases[] = {
        {"copy takes the focused row's item",
         [&] { focus(col_code, 2); },
         CFitEntityGrid::cmd_copy,
         {third},
         6},
        {"a paste adds a copy", [] {}, CFitEntityGrid::cmd_paste, {third}, 7},
        {"a form's own deletion refuses the cut",
         [&] {
             f->SetAction("_ppActionOnDeleteElement", "self.Name = \"gone\"");
             focus(col_code, 0);
         },
         CFitEntityGrid::cmd_cut,
         {third},
         7},
        {"a read-only grid pastes nothing",
         [&] {
             f->SetAction("_ppActionOnDeleteElement", "");
             f->SetReadOnly(true);
         },
         CFitEntityGrid::cmd_paste,
         {third},
         7},
        {"the grid's flags forbid the clipboard",
         [&] {
             f->SetReadOnly(false);
             grid->SetGridFlags(grid->GetGridFlags() | CFitGrid::flag_no_clipboard);
         },
         CFitEntityGrid::cmd_copy,
         {third},
         7},
        {"the cut takes the row's item",
         [&] { grid->SetGridFlags(grid->GetGridFlags() & ~static_cast<long>(CFitGrid::flag_no_clipboard)); },
         CFitEntityGrid::cmd_cut,
         {activity(0)},
         7},
        {"a cut item pasted where it is stays once", [] {}, CFitEntityGrid::cmd_paste, {activity(0)}, 7},
    };
    for (const Case& c : cases) {
        c.setup();
        command(c.id);
        EXPECT_EQ(on_clipboard(), c.clipboard) << c.what;
        EXPECT_EQ(activities->GetElementsNo(), c.count) << c.what;
    }
    EXPECT_EQ(text_of(activity(6), "Code"), "A30") << "the pasted copy has the copied values";
    win32::detail::clipboard_set_text("");
}

// What the factory watches on the data server hears of the grid's own adding and deleting at once:
// the background picture moves with the rows in the same paint, not at the next idle pass.
TEST_F(EntityGrid, AddingAndDeletingThroughTheGridReachTheFactorysWatchedExpressionsAtOnce) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    f->SetBkgBitmapPosition("0", "self.Activities.count * 20", 0);
    ASSERT_EQ(f->GetBkgBitmapY(), 120);
    struct Case {
        const char* what;
        UINT key;
        int count;
    } cases[] = {{"F3 adds", VK_F3, 7}, {"Delete removes", VK_DELETE, 6}, {"Delete again", VK_DELETE, 5}};
    for (const Case& c : cases) {
        focus(col_code, 1);
        UpdateWindow(grid->m_hWnd);
        key(c.key);
        ASSERT_EQ(activities->GetElementsNo(), c.count) << c.what;
        while (CTimerManager::instance().OnIdle()) {
        }
        RECT update{};
        EXPECT_FALSE(GetUpdateRect(grid->m_hWnd, &update, FALSE)) << c.what << ": painted again at idle";
        EXPECT_EQ(f->GetBkgBitmapY(), 20 * c.count) << c.what;
    }
}

TEST_F(EntityGrid, KeyHandlersSeeTheKeyAsBoundVariables) {
    make_grid();
    control->GetFactory()->SetAction(
        "_ppActionOnKeyInRow", "self.Code = \"k\" & _ppKeyCode & \"m\" & _ppKeyModifiers; _ppKeyCode = 65");
    focus(col_name, 4);
    key(VK_SHIFT);
    EXPECT_EQ(text_of(activity(4), "Code"), "A50") << "Shift alone reaches no script";
    key('A');
    EXPECT_EQ(text_of(activity(4), "Code"), "k65m0");
    key('B');
    EXPECT_EQ(text_of(activity(4), "Code"), "k66m0");
    Qvm_interpreter interpreter;
    EXPECT_EQ(kernel::binding::to_variant(interpreter.GetValue("_ppKeyCode")).ToLong(), 0);
}

TEST_F(EntityGrid, EnterRunsTheChoiceActionOnTheFocusedRow) {
    make_grid();
    focus(col_code, 2);
    key(VK_RETURN);
    EXPECT_EQ(CVQTextObject::GetActiveEdit(), nullptr) << "Enter never edits in an entity grid";
    control->GetFactory()->SetAction("_ppActionOnRowChoice", "self.Code = \"chosen\"");
    key(VK_RETURN);
    EXPECT_EQ(text_of(activity(2), "Code"), "chosen");
}

TEST_F(EntityGrid, CtrlOrShiftEnterOpensTheRowAndTheDialogHearsWhetherEnterIsAChoice) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    f->SetAction("_ppActionOnRowDblClick", "self.Code = \"opened\"");
    focus(col_code, 3);
    MSG enter{grid->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_FALSE(grid->PreTranslateMessage(&enter)) << "plain Enter is the grid's own";
    EXPECT_EQ(text_of(activity(3), "Code"), "A40");
    win32::inject_key(VK_SHIFT, true);
    win32::pump_messages();
    EXPECT_TRUE(grid->PreTranslateMessage(&enter));
    win32::inject_key(VK_SHIFT, false);
    win32::pump_messages();
    EXPECT_EQ(text_of(activity(3), "Code"), "opened");

    auto asks = [&] {
        return SendMessageA(grid->m_hWnd, WM_COMMAND,
                            MAKEWPARAM(0, CFitEntityGrid::choice_query_notification), 0);
    };
    SetFocus(grid->m_hWnd);
    EXPECT_EQ(asks(), 0) << "no choice action";
    f->SetAction("_ppActionOnRowChoice", "self.Code = \"chosen\"");
    EXPECT_EQ(asks(), 1);
    SetFocus(parent);
    EXPECT_EQ(asks(), 0) << "the grid has not the keyboard focus";
}

TEST_F(EntityGrid, HeaderClicksSortAndTurnTheOrderRound) {
    make_grid();
    const RECT title = grid->GetGridItem(col_code, 0)->GetRect();
    const LPARAM at = MAKELPARAM(title.left + 10, title.top + 5);
    SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(cell(col_code, 0)->GetItemText(), "A10") << "the click sorts on release";
    SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(cell(col_code, 0)->GetItemText(), "A10");
    SendMessageA(grid->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(grid->m_hWnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(cell(col_code, 0)->GetItemText(), "A60");
}

TEST_F(EntityGrid, TheFocusStopsAtTheLastColumnUnlessTheGridsFlagsLetItGoOn) {
    make_grid();
    focus(col_pin, 0);
    key(VK_RIGHT);
    EXPECT_EQ(grid->GetFocusPoint().x, col_pin);
    EXPECT_EQ(grid->GetFocusDataRow(), 0);
    grid->SetGridFlags(grid->GetGridFlags() | CFitGrid::flag_stop_column);
    key(VK_RIGHT);
    EXPECT_EQ(grid->GetFocusPoint().x, col_name);
    EXPECT_EQ(grid->GetFocusDataRow(), 1);
}

// ---- Host controls and small factories

class Counted_grid : public CFitGrid {
public:
    explicit Counted_grid(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Counted_grid() override { --*m_alive; }

private:
    int* m_alive;
};

TEST(GridControl, DeletesOnlyTheGridItOwns) {
    HWND parent = make_parent(200, 100);
    CVQSampleItemFactory factory;
    factory.InitCustomColumns(1, 0);
    {
        CVQGridControl control;
        ASSERT_TRUE(
            control.Create("a", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent), 1));
        ASSERT_TRUE(control.InitGrid(&factory, nullptr));
        EXPECT_TRUE(control.OwnsGrid());
        ASSERT_NE(control.GetHostedGrid(), nullptr);
        EXPECT_EQ(GetParent(control.GetHostedGrid()->m_hWnd), control.m_hWnd);
    }
    int alive = 0;
    Counted_grid attached(&alive);
    {
        CVQGridControl control;
        ASSERT_TRUE(
            control.Create("b", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent), 2));
        ASSERT_TRUE(control.AttachGrid(&attached));
        EXPECT_FALSE(control.OwnsGrid());
    }
    EXPECT_EQ(alive, 1) << "an attached grid outlives its control";
    DestroyWindow(parent);
}

namespace {
HWND remembered_while_focused = nullptr;
int grid_focus_count = 0;
} // namespace

// The host hands its focus to its grid: while the grid takes it, the window that gave the focus to the
// host stands recorded as the one that lost it, and afterwards no window is.
TEST(GridControl, TheGridTakesTheFocusFromTheWindowThatGaveItToTheHost) {
    HWND parent = make_parent(200, 100);
    HWND other = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 100, 50, 20, parent, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    CVQSampleItemFactory factory;
    factory.InitCustomColumns(1, 0);
    CVQGridControl control;
    ASSERT_TRUE(
        control.Create("f", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent), 1));
    ASSERT_TRUE(control.InitGrid(&factory, nullptr));
    const CFitGrid::Focus_hooks saved = CFitGrid::GetFocusHooks();
    CFitGrid::Focus_hooks hooks;
    hooks.set_focus = [](CFitGrid*, HWND) {
        remembered_while_focused = get_remembered_focus_window();
        ++grid_focus_count;
    };
    CFitGrid::SetFocusHooks(hooks);
    SetFocus(other);
    ASSERT_EQ(GetFocus(), other);
    grid_focus_count = 0;
    SetFocus(control.m_hWnd);
    CFitGrid::SetFocusHooks(saved);
    EXPECT_EQ(GetFocus(), control.GetHostedGrid()->m_hWnd);
    EXPECT_EQ(grid_focus_count, 1);
    EXPECT_EQ(remembered_while_focused, other);
    EXPECT_EQ(get_remembered_focus_window(), nullptr);
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), control.m_hWnd)
        << "the host lost the focus to its grid";
    DestroyWindow(parent);
}

TEST(GridControl, GridStyleDecidesTheScrollBars) {
    HWND parent = make_parent(200, 100);
    CVQSampleItemFactory factory;
    factory.InitCustomColumns(1, 0);
    for (int i = 0; i < 40; ++i)
        factory.AddRowInfo();
    CVQGridControl control;
    control.SetGridStyle(0);
    ASSERT_TRUE(
        control.Create("c", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent), 1));
    ASSERT_TRUE(control.InitGrid(&factory, nullptr));
    HWND grid = control.GetHostedGrid()->m_hWnd;
    EXPECT_FALSE(GetWindowLongA(grid, GWL_STYLE) & WS_VSCROLL);
    control.SetGridStyle(WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongA(grid, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(grid, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 39);
    DestroyWindow(parent);
}

TEST(SplitGridControl, OnePaneWhoseBarsGoBackToTheStart) {
    HWND parent = make_parent(200, 100);
    CSplitGridControl split;
    ASSERT_TRUE(split.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, CWnd::FromHandle(parent), 3));
    CFitGrid* pane = split.GetPaneGrid(0, 0);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(split.GetPaneGrid(1, 0), nullptr);
    split.ResetPaneScrollbars();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS;
    ASSERT_TRUE(GetScrollInfo(pane->m_hWnd, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 1);
    EXPECT_EQ(si.nPos, 0);
    RECT r{};
    GetClientRect(pane->m_hWnd, &r);
    EXPECT_GT(r.right, 150) << "the one pane fills the control";
    DestroyWindow(parent);
}

TEST_F(EntityGrid, SuperGridKeepsAPendingDeeperDemand) {
    make_grid();
    CSuperGrid super;
    super.SetDepthFunction(
        [](qItem* item) { return item ? static_cast<int>(item->getQLong("Color") & 0xF) : 0; });
    activity(0)->setQLong("Color", 1);
    activity(1)->setQLong("Color", 3);
    activity(2)->setQLong("Color", 3);
    auto demand = [](qItem* reread, long code) {
        CPostFocusSruct r;
        r.code = code;
        r.reread_item = reread ? reread->get_handle() : 0;
        return r;
    };
    struct Case {
        const char* what;
        CPostFocusSruct request;
        CPostFocusSruct pending;
        bool dropped;
    } cases[] = {
        {"pending without an item", demand(activity(1), 0x20), demand(nullptr, 0x20), true},
        {"new without 0x20", demand(activity(1), 0xB1), demand(activity(0), 0x20), false},
        {"deeper new demand", demand(activity(1), 0x20), demand(activity(0), 0x20), false},
        {"same depth", demand(activity(2), 0x20), demand(activity(1), 0x20), true},
        {"shallower", demand(activity(0), 0x20), demand(activity(1), 0x20), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(super.OnPostFocusDemand(c.request, 1, &c.pending), c.dropped) << c.what;
    EXPECT_FALSE(super.OnPostFocusDemand(demand(activity(0), 0x20), 0, &cases[0].pending)) << "flag off";
}

} // namespace

namespace {

using namespace entitytest;

class EntityDrop : public Planning_grid {};

TEST_F(EntityDrop, ZonesAndTargetsOfADrop) {
    make_grid(640, 220);
    RECT client{};
    GetClientRect(grid->m_hWnd, &client);
    struct Case {
        int y;
        int status;
    } zones[] = {{0, 1},
                 {14, 1},
                 {15, 0},
                 {static_cast<int>(client.bottom) - 10, 0},
                 {static_cast<int>(client.bottom) - 9, 2}};
    for (const Case& c : zones)
        EXPECT_EQ(grid->GetAutoScrollStatus(5, c.y), c.status) << "y " << c.y;
    const RECT row2 = cell(col_code, 2)->GetRect();
    CVQGridItem* hit = nullptr;
    EXPECT_EQ(grid->GetDropTarget(POINT{row2.left + 3, row2.top + 3}, &hit), activity(2));
    EXPECT_EQ(hit, cell(col_code, 2));
    const RECT placeholder = cell(col_code, 6)->GetRect();
    EXPECT_EQ(grid->GetDropTarget(POINT{placeholder.left + 3, placeholder.top + 3}, &hit), nullptr);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(grid->GetDropTarget(POINT{5, 5}), nullptr) << "the title row";
}

TEST(ListValueObjects, LinesAndPatternsFollowTheCellValue) {
    CCommonLine line(nullptr, 0, 0, 0, 20, 16);
    CPatternObject pattern(nullptr, 0, 0, 0, 20, 16);
    struct Case {
        variant value;
        unsigned style;
        bool lineNone;
        int hatch;
        bool patternNone;
    };
    variant none_flagged(4L);
    none_flagged.SetFlag(variant::flag_invalid);
    // Whole numbers set the style and the pattern (a number that is no hatch shows none); a value that
    // counts as none draws the solid line and no pattern; no value and other kinds show none.
    const Case cases[] = {
        {variant(2L), 2, false, 2, false},
        {variant(9L), 9, false, 0, true},
        {none_flagged, 0, false, 0, true},
        {variant(true), 0, true, 0, true},
        {variant(), 0, true, 0, true},
        {variant(vq_number(3)), 0, true, 0, true},
        {variant(std::string("3")), 0, true, 0, true},
    };
    for (const Case& c : cases) {
        line.SetDataValue(c.value);
        pattern.SetDataValue(c.value);
        EXPECT_EQ(line.GetLineStyle(), c.style);
        EXPECT_EQ(line.ShowsNone(), c.lineNone);
        EXPECT_EQ(pattern.GetPattern(), c.hatch);
        EXPECT_EQ(pattern.ShowsNone(), c.patternNone);
    }
    CEntityListGridItem list;
    list.SetDisplayType(12);
    EXPECT_NE(dynamic_cast<CCommonLine*>(list.GetValueObject()), nullptr);
    list.SetDisplayType(8);
    EXPECT_NE(dynamic_cast<CPatternObject*>(list.GetValueObject()), nullptr);
    list.SetDisplayType(1);
    EXPECT_EQ(list.GetValueObject(), nullptr);
}

// Paints an object for a cell at (0, 0, 40, 20) on a white page and answers the page's pixel.
class Object_page {
public:
    Object_page() : m_page{win32::Window_dc{nullptr}.get(), 40, 20} {
        m_dc.Attach(m_page.dc());
        RECT all{0, 0, 40, 20};
        FillRect(m_dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Object_page() { m_dc.Detach(); }
    void Draw(CVQGraphObject& object) { object.Draw(&m_dc, RECT{0, 0, 40, 20}); }
    COLORREF At(int x, int y) { return GetPixel(m_dc.GetSafeHdc(), x, y); }
    bool AnyInRow(int y, COLORREF c) {
        for (int x = 0; x < 40; ++x)
            if (At(x, y) == c)
                return true;
        return false;
    }

private:
    win32::Memory_bitmap m_page;
    CDC m_dc;
};

TEST(ListValueObjects, TheyDrawInTheirFontAndBackgroundColours) {
    const COLORREF ink = RGB(200, 0, 0), paper = RGB(0, 0, 200), white = RGB(255, 255, 255);
    {
        CCommonLine line(nullptr, 0, 0, 0, 40, 20);
        line.SetDataValue(variant(0L));
        line.SetFontColor(ink);
        Object_page page;
        page.Draw(line);
        EXPECT_EQ(page.At(5, 10), ink) << "the line runs through the middle in the font colour";
        EXPECT_EQ(page.At(5, 9), white);
    }
    {
        CCommonLine line(nullptr, 0, 0, 0, 40, 20);
        line.SetDataValue(variant());
        Object_page page;
        page.Draw(line);
        bool black = false;
        for (int y = 2; y < 18 && !black; ++y)
            black = page.AnyInRow(y, RGB(0, 0, 0));
        EXPECT_TRUE(black) << "\"<none>\" in black";
    }
    {
        CPatternObject pattern(nullptr, 0, 0, 0, 40, 20);
        pattern.SetDataValue(variant(0L));
        pattern.SetFontBackColor(paper);
        Object_page page;
        page.Draw(pattern);
        EXPECT_EQ(page.At(1, 1), paper) << "no pattern: the background colour";
        EXPECT_EQ(page.At(0, 0), white) << "one pixel kept left and top";
        EXPECT_EQ(page.At(38, 18), white) << "two kept right and bottom";
    }
    {
        CPatternObject pattern(nullptr, 0, 0, 0, 40, 20);
        pattern.SetDataValue(variant(5L)); // the cross hatch
        pattern.SetFontColor(ink);
        pattern.SetFontBackColor(paper);
        Object_page page;
        page.Draw(pattern);
        bool inked = false, papered = false;
        for (int y = 1; y < 18; ++y) {
            inked = inked || page.AnyInRow(y, ink);
            papered = papered || page.AnyInRow(y, paper);
        }
        EXPECT_TRUE(inked && papered) << "the hatch in the font colour over the background colour";
    }
}

TEST(GraphObjects, AClonedObjectKeepsItsClassBaseStateAndOwnFields) {
    CEntityListGridItem cell;
    auto check_base = [&](const CVQGraphObject& original, const CVQGraphObject& copy) {
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_EQ(copy.GetParent(), original.GetParent());
        const RECT a = copy.GetRect(), b = original.GetRect();
        EXPECT_TRUE(EqualRect(&a, &b) != FALSE);
        EXPECT_EQ(copy.GetFontColor(), original.GetFontColor());
        EXPECT_EQ(copy.GetFontBackColor(), original.GetFontBackColor());
        EXPECT_EQ(copy.GetObjectType(), original.GetObjectType());
    };
    CCommonLine line(&cell, 3, 4, 0, 20, 16);
    line.SetDataValue(variant(2L));
    line.SetFontColor(RGB(1, 2, 3));
    line.SetFontBackColor(RGB(4, 5, 6));
    auto lineCopy = line.Clone();
    check_base(line, *lineCopy);
    EXPECT_EQ(dynamic_cast<CCommonLine&>(*lineCopy).GetLineStyle(), 2U);

    CPatternObject pattern(&cell, 0, 0, 0, 20, 16);
    pattern.SetPattern(0);
    auto patternCopy = pattern.Clone();
    check_base(pattern, *patternCopy);
    EXPECT_TRUE(dynamic_cast<CPatternObject&>(*patternCopy).ShowsNone());
    EXPECT_EQ(dynamic_cast<CPatternObject&>(*patternCopy).GetPattern(), 5) << "5 from the construction";

    CVQTreeGridItem tree(nullptr, RECT{0, 0, 100, 18});
    CVQTreeGridItem::CVQTreeIconOb& icon = tree.GetIconObject();
    EXPECT_EQ(icon.GetObjectType(), 3);
    EXPECT_EQ(icon.GetTreeBits(), 0U) << "no lines, no state, size code 0, not centred";
    icon.SetIcon(7);
    icon.SetStateIcon(2);
    EXPECT_EQ(icon.SetBranchLines(1 | 4), 0U);
    icon.SetExpandMark(CVQTreeGridItem::state_collapsed);
    icon.SetIconSize(20);
    icon.SetCenterIcon(true);
    EXPECT_EQ(icon.GetTreeBits(), 0x5U | (2U << 8) | (20U << 16) | 0x1000000U);
    EXPECT_EQ(icon.SetBranchLines(2), 0x5U | (2U << 8) | (20U << 16) | 0x1000000U) << "the old word";
    auto list = std::make_shared<CVQTreeGridItem::Icon_list>();
    list->push_back(CVQTreeGridItem::SIconDescr{9, 32, 2, 3, 0});
    icon.SetIconList(list);
    icon.SetDrawFlag(1);
    auto iconCopy = icon.Clone();
    check_base(icon, *iconCopy);
    auto& copied = dynamic_cast<CVQTreeGridItem::CVQTreeIconOb&>(*iconCopy);
    EXPECT_EQ(copied.GetIcon(), 7U);
    EXPECT_EQ(copied.GetStateIcon(), 2);
    EXPECT_EQ(copied.GetTreeBits(), icon.GetTreeBits());
    EXPECT_EQ(copied.GetIconList(), list) << "a clone shares the icon list";
    EXPECT_EQ(copied.GetDrawFlag(), 1);
    EXPECT_EQ(icon.GetIconPixelSize().cx, 20);
    EXPECT_EQ(icon.GetIconPixelSize(&list->front()).cy, 32);
    icon.ClearAllIcons();
    EXPECT_EQ(icon.GetIcon(), 0U);
    EXPECT_EQ(icon.GetStateIcon(), 0);
    EXPECT_TRUE(copied.GetIconList()->empty()) << "the shared list is emptied";

    CDateGridItem date(nullptr, RECT{0, 0, 80, 18});
    EXPECT_FALSE(date.GetDropDownButton().IsDroppedDown());
    auto dateCopy = date.GetDropDownButton().Clone();
    check_base(date.GetDropDownButton(), *dateCopy);
}

TEST(GraphObjects, TheTreeIconTurnsAClickOnTheMarkIntoAnExpansion) {
    CVQTreeGridItem tree(nullptr, RECT{0, 0, 100, 18});
    CVQTreeGridItem::CVQTreeIconOb& icon = tree.GetIconObject();
    struct Case {
        int state;
        bool used;
        int after;
    } cases[] = {{CVQTreeGridItem::state_leaf, false, CVQTreeGridItem::state_leaf},
                 {CVQTreeGridItem::state_collapsed, true, CVQTreeGridItem::state_expanded},
                 {CVQTreeGridItem::state_expanded, true, CVQTreeGridItem::state_collapsed}};
    for (const Case& c : cases) {
        icon.SetExpandMark(c.state);
        EXPECT_EQ(icon.OnLButtonDown(MK_LBUTTON, POINT{7, 9}), c.used) << c.state;
        EXPECT_EQ(tree.GetExpandState(), c.after) << c.state;
    }
    CCommonLine stray(nullptr, 0, 0, 0, 4, 4);
    EXPECT_FALSE(stray.OnLButtonDown(MK_LBUTTON, POINT{1, 1})) << "a plain object uses no click";
}

} // namespace
