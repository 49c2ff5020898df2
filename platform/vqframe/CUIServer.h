// The data-entry server of the user interface: which bound object the user is entering data into, and
// in which window. Views and controls log their entries in and out; its data clients hear of changes.
#pragma once

#include "vqkernel/fit_binding.h"
#include "win32/win32_types.h"

#include <vector>

class CFrameWnd;
class CWnd;

class CUIServer : public CFitServer {
public:
    // One entry: the object data is entered into, the kind of entry and the window it happens in.
    struct SDataEntry {
        long id = 0;
        CFitFace* object = nullptr;
        long kind = 0;
        HWND hWnd = nullptr;
    };

    CUIServer();
    ~CUIServer() override;

    // Logs an entry in for the focused window and makes it current; an object already logged in has its
    // entry replaced. Answers the entry's id (0 for a null object). bQuiet keeps the clients untold.
    long LoginDataEntry(CFitFace* pObject, long nKind, BOOL bQuiet);
    // Logs an entry out by id; FALSE when no such entry is logged in.
    BOOL LogoutDataEntry(long nEntry, BOOL bQuiet);
    // Logs out the entries made in pControl (or in any window of pParent when pControl is null).
    int LogoutDataEntriesFromWnd(CWnd* pParent, CWnd* pControl, BOOL bQuiet);
    // Withdraws the user interface merged for the frame: its entries go and it stops owning the merge.
    void RejectUI(CFrameWnd* pFrame);
    // The frame whose views' interface is merged now.
    void SetMergedUIOwner(CFrameWnd* pFrame) noexcept { m_pMergedOwner = pFrame; }
    CFrameWnd* GetMergedUIOwner() const noexcept { return m_pMergedOwner; }

    const SDataEntry* GetCurrentDataEntry() const;
    const std::vector<SDataEntry>& GetDataEntries() const noexcept { return m_entries; }
    // An object withdrawn from the interface must not be reached again through its entries.
    void ForgetObject(CFitFace* pObject);

private:
    int remove_if_window(HWND hParent, HWND hControl);
    void changed(BOOL bQuiet);

    std::vector<SDataEntry> m_entries;
    long m_nCurrent = 0;
    long m_nNextId = 1;
    CFrameWnd* m_pMergedOwner = nullptr;
};
