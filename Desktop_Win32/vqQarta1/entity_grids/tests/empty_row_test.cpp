// Typing into the empty row under an entity grid's rows makes a new element of what was typed, as an
// edit of that cell in the new row would have set it; a text the cell refuses leaves no element
// behind, and a read-only grid or a cell that takes no text makes none.
#include "entity_fixture.h"

#include "vqcore/informer.h"
#include "vqgrid/CVQTextObject.h"
#include "vqgrid/grid_items.h"

namespace {

using namespace entitytest;

class Recording_informer : public Stderr_informer {
public:
    long MessageBoxA(const char* text, long) override {
        said.emplace_back(text);
        return IDOK;
    }
    std::vector<std::string> said;
};

class EmptyRow : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        m_previous = set_informer(&m_told);
    }
    void TearDown() override {
        set_informer(m_previous);
        Planning_grid::TearDown();
    }
    Recording_informer m_told;
    User_informer* m_previous = nullptr;

    // Types the text into the shown column's cell of the empty row (the first key opens the edit, as a
    // person's typing does) and leaves the cell; whether an edit opened.
    bool type_into_empty_row(int col, const std::string& text) {
        const long row = activities->GetElementsNo();
        auto* empty = dynamic_cast<CVQEmptyRowGridItem*>(cell(col, row));
        EXPECT_NE(empty, nullptr) << "no empty row under the rows";
        if (empty == nullptr || !grid->SetFocusToData(col, row))
            return false;
        SendMessageA(grid->m_hWnd, WM_CHAR, static_cast<unsigned char>(text[0]), 0);
        CVQTextObject* edit = CVQTextObject::GetActiveEdit();
        if (edit == nullptr)
            return false;
        SetWindowTextA(edit->GetEditWindow(), text.c_str());
        CVQTextObject::FlushEditedData();
        return true;
    }
    std::string text(qItem* item, const char* name) const {
        variant v;
        item->GetProperty(thread, name, v);
        return v.IsEmpty() ? std::string() : v.ToString().str();
    }
};

TEST_F(EmptyRow, TypingIntoItMakesAnElementOfTheTextInOneUndoStep) {
    make_grid();
    // As a repository's column of a member is: a list cell without a collection, which takes text.
    CEntityItemFactory* f = control->GetFactory();
    CEntityFactoryColumn code = *f->GetColumnAt(col_code);
    code.cellKind = Entity_cell_kind::list;
    f->SetColumnAt(code, col_code);
    grid->RereadRows(-1, 1, 1);
    thread->commit_transaction();
    const std::size_t steps = thread->undo_steps();
    ASSERT_TRUE(type_into_empty_row(col_code, "A70"));
    ASSERT_EQ(activities->GetElementsNo(), 7);
    EXPECT_EQ(text(activity(6), "Code"), "A70");
    thread->commit_transaction();
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "the element and its text are one step";
    grid->RereadRows(-1, 1, 1);
    auto* shown = dynamic_cast<CVQTextGridItem*>(cell(col_code, 6));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetText(), "A70") << "the new element has the row the text was typed into";
    EXPECT_NE(dynamic_cast<CVQEmptyRowGridItem*>(cell(col_code, 7)), nullptr)
        << "an empty row under it again";

    ASSERT_TRUE(type_into_empty_row(col_start, "03/03/2025"));
    ASSERT_EQ(activities->GetElementsNo(), 8);
    variant start;
    activity(7)->GetProperty(thread, "Start", start);
    EXPECT_EQ(start.GetDate().GetData(), vq_date(2025, 3, 3).GetData())
        << "a date cell's text is read as a date";
    thread->commit_transaction();
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(activities->GetElementsNo(), 7);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(activities->GetElementsNo(), 6);
}

TEST_F(EmptyRow, ARefusedTextReadOnlyGridsAndCellsWithoutTextMakeNothing) {
    make_grid();
    struct Case {
        const char* name;
        int col;
        const char* typed;
        bool read_only;
        const char* why; // what the user is told; null: nothing, the cell takes no typing
    };
    const Case cases[] = {
        {"no date", col_start, "yesterday", false, "non è una data"},
        {"a list without a destination of its own takes no text", col_calendar, "Standard", false, nullptr},
        {"a check box takes no text", col_done, "x", false, nullptr},
        {"a read-only grid", col_code, "A70", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->GetFactory()->SetReadOnly(c.read_only);
        grid->RereadRows(-1, 1, 1);
        m_told.said.clear();
        EXPECT_EQ(type_into_empty_row(c.col, c.typed), c.why != nullptr) << "an edit opened";
        EXPECT_EQ(activities->GetElementsNo(), 6);
        if (c.why != nullptr) {
            ASSERT_EQ(m_told.said.size(), 1u);
            EXPECT_NE(m_told.said[0].find(c.why), std::string::npos) << m_told.said[0];
        } else {
            EXPECT_TRUE(m_told.said.empty());
        }
        for (int i = 0; i < activities->GetElementsNo(); ++i)
            EXPECT_FALSE(activity(i)->is_deleted());
    }
}

} // namespace
