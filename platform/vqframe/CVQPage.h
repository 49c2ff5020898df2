// A page of the frame library: a dialog shown inside a tab control, known by a 64-bit identifier.
#pragma once

#include "vqframe/CVQDialog.h"

#include <cstdint>

class CModalSheet;
class CVQDlgTabCtrl;

class CVQPage : public CVQDialog {
    DECLARE_DYNAMIC(CVQPage)
public:
    explicit CVQPage(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CVQPage() override;

    // As the page comes forward and as it is left; FALSE from OnKillActive keeps the page.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    // The size the page asks to be placed with, and the least it needs: a plain page's template size.
    virtual CSize CalcOptimalSize() const { return GetTemplateSize(); }
    virtual CSize GetMinimalDialogSize() const { return GetTemplateSize(); }
    // Whether the page may let go of what it shows now; a plain page always may.
    virtual BOOL CanUnlink() { return TRUE; }
    // The sheet's OK and Cancel: the page takes its data from its controls, or lets it go.
    void OnOK() override;
    void OnCancel() override;

    // Keys: the focused control is asked first; the rest is the sheet's or the bar's.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SetPageIdentifier(std::uint32_t nLow, std::uint32_t nHigh) noexcept {
        m_nIdLow = nLow;
        m_nIdHigh = nHigh;
    }
    void SetPageIdentifier(std::uint64_t nId) noexcept {
        SetPageIdentifier(static_cast<std::uint32_t>(nId), static_cast<std::uint32_t>(nId >> 32));
    }
    std::uint64_t GetPageIdentifier() const noexcept {
        return (static_cast<std::uint64_t>(m_nIdHigh) << 32) | m_nIdLow;
    }
    UINT GetTemplate() const noexcept { return m_nIDTemplate; }
    // When it is the only page shown, the page fills the whole page area.
    void SetMaximizeWhenOnlyActive(BOOL bMaximize) noexcept { m_bMaximizeWhenOnlyActive = bMaximize; }
    BOOL GetMaximizeWhenOnlyActive() const noexcept { return m_bMaximizeWhenOnlyActive; }
    // Whether the page asks to fill the page area when it is the only one shown.
    virtual BOOL MaximizeWhenOnlyActive() const { return m_bMaximizeWhenOnlyActive; }

    // The tab control and the modal sheet the page is shown in (null when none).
    CVQDlgTabCtrl* GetTabCtrl() const;
    CModalSheet* GetModalSheet() const;

private:
    std::uint32_t m_nIdLow = 0;
    std::uint32_t m_nIdHigh = 0;
    BOOL m_bMaximizeWhenOnlyActive = FALSE;
};
