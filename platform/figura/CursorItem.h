// The cursor item of a document: the kernel item the planner is working on, as the focus activator
// last activated it. Idle time moves the cursor after the focus (running the document's cursor-change
// expressions on the item left and the item reached and telling the observers), carries out an
// interface invalidation once its delay has passed, and keeps still while a modal dialog runs.
#pragma once

#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>

class CDocument;
class qItem;

// Told when the cursor item of the document it observes changes, and when that document's interface
// was invalidated. An observer leaves its document when it is destroyed.
class CCursorItemObserver {
public:
    CCursorItemObserver() = default;
    CCursorItemObserver(const CCursorItemObserver&) = delete;
    CCursorItemObserver& operator=(const CCursorItemObserver&) = delete;
    virtual ~CCursorItemObserver();

    // The cursor of the observed document moved to another item (or to none).
    virtual void OnCursorItemChanged() = 0;
    // An invalidation of the document's interface is due.
    virtual void OnCursorItemRefresh() = 0;

    CDocument* GetObservedDocument() const noexcept { return m_pDocument; }

private:
    friend class CursorItem;
    CDocument* m_pDocument = nullptr;
};

class CursorItem {
public:
    // Runs one cursor-change expression on the item for the document (the script machine lives above
    // this library; the program installs the runner at start-up).
    using Expression_runner = void (*)(CDocument& document, const std::string& expression, qItem& item);
    // Refreshes the document's interface: flag true rebuilds the whole of it, false its pages only.
    using Interface_refresher = void (*)(CDocument& document, bool flag);
    using Tick_source = std::uint32_t (*)();

    static void InstallExpressionRunner(Expression_runner runner) noexcept;
    static void InstallInterfaceRefresher(Interface_refresher refresher) noexcept;
    // The clock the invalidation delays are measured with; null restores the system tick count.
    static void SetTickSource(Tick_source source) noexcept;

    // The idle work of the document's cursor: follow the focus, then a due invalidation.
    static void ProcessOnIdle(CDocument* pDoc);
    // The cursor follows the focus now (a page of the document is left).
    static void CheckFocusAndCursorOnIdle(CDocument* pDoc);
    // Around a modal dialog: the cursor does not move while one runs; the first idle pass after the
    // last one ends catches up with the focus. They nest.
    static void OnEnterModalDialog() noexcept;
    static void OnExitModalDialog() noexcept;
    static int GetModalDialogDepth() noexcept;
    // Tells the cursor that a modal dialog starts, and that it ended when the scope is left (an
    // error that leaves the dialog included).
    class Modal_dialog_scope {
    public:
        Modal_dialog_scope() noexcept { OnEnterModalDialog(); }
        ~Modal_dialog_scope() { OnExitModalDialog(); }
        Modal_dialog_scope(const Modal_dialog_scope&) = delete;
        Modal_dialog_scope& operator=(const Modal_dialog_scope&) = delete;
    };

    // The expressions run when the cursor moves: the first on the item left, the second on the item
    // reached; empty texts end them.
    static void SetCursorChangeExpr(CDocument* pDoc, const vq_string& leave, const vq_string& reach);
    static vq_string GetCursorLeaveExpr(const CDocument* pDoc);
    static vq_string GetCursorReachExpr(const CDocument* pDoc);

    // Whether the operations that go in the "more" section of the context toolbar show.
    static bool IsMoreSectionVisible(const CDocument* pDoc);

    // The document's interface is refreshed by the first idle pass once delay_ms have passed; a later
    // call moves the time on, and a rebuild asked for is not made smaller.
    static void InvalidateUI(CDocument* pDoc, bool flag, std::uint32_t delay_ms);
    static bool IsUIInvalidationPending(const CDocument* pDoc);

    // The item the cursor is on (null for none, or when it was deleted meanwhile).
    static qItem* GetCursorItem(const CDocument* pDoc);

    // An observer follows one document at a time; adding it again to another moves it.
    static void AddObserver(CDocument* pDoc, CCursorItemObserver* pObserver);
    static void RemoveObserver(CCursorItemObserver* pObserver);

    // The document is going: its cursor, expressions, invalidation and observers are forgotten.
    static void ForgetDocument(const CDocument* pDoc);
};
