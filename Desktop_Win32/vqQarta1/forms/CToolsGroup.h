// What a context toolbar shows for one rebuild: a tools group of buttons (one per operation offered
// with an icon) and separators (one per group or section header), and the sub-groups that follow each
// header's state, so that a hidden header hides what it heads. A button runs its operation on what the
// operation acts on: one item, the first of a selection, or every item of it.
#pragma once

#include "controls/CBasicButton.h"

#include "vqcore/dynamic_array.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/operations/Operation_id_to_item.h"
#include "vqkernel/operations/User_operation_info.h"

#include <memory>
#include <string>
#include <vector>

class CContextToolbarWnd;
class CRureVevDoc;
class SOperInfo;
class TOperationArray;
class iSensor_class;

namespace kernel::script {
class Value;
}

class CToolbarButton : public CBasicButton {
public:
    CToolbarButton(Multicontext_evaluator* evaluator, long operation_id, CContextToolbarWnd* toolbar);
    ~CToolbarButton() override;

    long GetOperationId() const noexcept { return m_operationId; }
    Multicontext_evaluator* GetEvaluator() const noexcept { return m_evaluator; }
    // Runs the toolbar's records of this operation, each on what it acts on, inside the toolbar's
    // execute context; an operation that answers an item (kind 20) goes to it.
    void OnClicked() override;
    // The toolbar does not rebuild while the button evaluates.
    bool Evaluate(kernel::script::Value& result, const std::string& text, int flags) override;

    // The icon key whose picture the button shows (0: none), and the picture, null when the icons
    // hold none for it.
    void SetPictureKey(long key) noexcept { m_pictureKey = key; }
    HICON GetPicture() const;
    // The button's width: a picture's, or its caption's when it has no picture.
    int GetFittedWidth() const;
    void DrawContent(CDC* dc, int left, int top, int right, int bottom, int a, int b) override;

protected:
    // A toolbar button has no context menu.
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CContextToolbarWnd* m_toolbar;
    Multicontext_evaluator* m_evaluator; // the toolbar's operation map holds it
    long m_operationId;
    long m_pictureKey = 0;
};

// The state of one header among the operations: 2 hides the header's members.
class CSubGroup : public CFitServer {
public:
    enum : long { sensor_state = 1 };
    static iSensor_class& sensor_class();

    // A header record of the list: its state expression, read on what the map gives for its id (not
    // linked, state 0, when the map has none).
    CSubGroup(iSensor_class* parent, const User_operation_info& record, Operation_id_to_item& map,
              CContextToolbarWnd* toolbar);
    // A header of an operation array: hidden when the operation's item is gone, else its state there.
    CSubGroup(iSensor_class* parent, const SOperInfo& info, CContextToolbarWnd* toolbar);
    ~CSubGroup() override;

    // Reads the state sensor again.
    void UpdateState();
    long GetState() const noexcept { return m_state; }

private:
    CContextToolbarWnd* m_toolbar;
    long m_state = 0;
};

class CToolsGroup : public CFitServer {
public:
    enum : long { sensor_type_operations = 1 };
    static iSensor_class& sensor_class();

    // The more-operations section (off in this program): while on and the cursor item's section is
    // hidden, operations the statistics place in it give way to one " >> " button.
    static void SetMoreOperationsSection(bool on) noexcept;
    static bool IsMoreOperationsSectionOn() noexcept;
    // How a toolbar's window reaches the data-binding part of its project frame's property explorer
    // (the shell, which holds the explorers, installs it); the " >> " button acts on the item that part
    // shows. Null without an answer.
    using Frame_explorer_query = CFitClient* (*)(CWnd* window);
    static void SetFrameExplorerQuery(Frame_explorer_query query) noexcept;
    static CFitClient* QueryFrameExplorer(CWnd* window);

    CToolsGroup(iSensor_class* parent, CFitClient* evaluator, CContextToolbarWnd* toolbar);
    ~CToolsGroup() override;

    // Walks the records in order: a button for every available operation with an icon, a separator
    // for every header (the toolbar gets a sub-group for it; a hidden one hides what it heads), none
    // at the end.
    void BuildFromUserOperations(const dynamic_array<User_operation_info>& operations,
                                 Operation_id_to_item& map, CRureVevDoc* document);
    // The same over an operation array, with composed expressions.
    void BuildFromOperationArray(TOperationArray& operations);
    // Destroys the buttons' windows and the buttons.
    void ClearButtons();
    // 25 pixels an entry, 22 high; trimmed, without the gap after the last one.
    SIZE GetSize(bool trimmed = false) const;
    int GetHiddenCount() const noexcept { return m_hidden; }
    // Null entries are separators.
    int GetEntryCount() const noexcept { return static_cast<int>(m_buttons.size()); }
    CToolbarButton* GetEntry(int i) const { return m_buttons.at(static_cast<std::size_t>(i)).get(); }

private:
    void AddOperationButton(const User_operation_info& record, Operation_id_to_item& map);
    void AddOperationButtonFromInfo(const SOperInfo& info);
    void AddMoreOperationsButton();
    // A created button placed after the others (or dropped when its window cannot be made).
    CToolbarButton* MakeButton(Multicontext_evaluator* evaluator, long id, const std::string& caption);
    bool HoldsBack(long operation_id, CRureVevDoc* document) const;

    std::vector<std::unique_ptr<CToolbarButton>> m_buttons;
    CContextToolbarWnd* m_toolbar;
    int m_hidden = 0;
};

namespace context_toolbar {
// The text a caption expression gives on what an operation acts on: the common value of its items (empty
// when they differ); a caption that is no expression stands as it is.
std::string evaluate_caption(const std::string& caption, const Multicontext_evaluator* evaluator);
// `text` as a script string literal: quoted, each quote doubled.
std::string quoted(const std::string& text);
} // namespace context_toolbar
