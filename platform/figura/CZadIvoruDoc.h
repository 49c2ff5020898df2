// The graphics side of the project document: its bitmaps by id and its super-line definitions.
#pragma once

#include "figura/CBitmapManager.h"
#include "figura/CHistogramManager.h"
#include "figura/FigPartDef.h"
#include "vqcore/vq_memory.h"
#include "vqkernel/CVQSuperDoc.h"

#include <map>
#include <vector>

class CVQGridItem;
class qItem;

// Keeps the document's super-line parts. Their archive content is read and written by the program,
// which hands the manager the parts it read (SetSuperLineParts) before it loads them; until then the
// manager holds none.
class CSuperLineManager {
public:
    CSuperLineManager() = default;
    virtual ~CSuperLineManager();
    CSuperLineManager(const CSuperLineManager&) = delete;
    CSuperLineManager& operator=(const CSuperLineManager&) = delete;

    // The parts the document defines, in the order read; a later id of an id already given is ignored.
    void SetSuperLineParts(std::vector<FigPartDef> parts);
    virtual void LoadAllSuperLineParts() { m_bLoaded = true; }
    // The part of that id; null when the document has none. The part stays until the parts are set
    // again.
    virtual const FigPartDef* GetSuperLinePartById(long nId) const;
    std::size_t GetSuperLinePartCount() const noexcept { return m_parts.size(); }
    bool IsLoaded() const noexcept { return m_bLoaded; }

private:
    std::vector<FigPartDef> m_parts;
    bool m_bLoaded = false;
};

class CZadIvoruDoc : public CVQSuperDoc {
    DECLARE_DYNAMIC(CZadIvoruDoc)
public:
    CZadIvoruDoc();
    ~CZadIvoruDoc() override;

    // Copies the bitmap (a DIB) of that id into out; false, out emptied, for an unknown id.
    bool GetBitmapById(long nId, vq_memory& out) const;
    // Gives the document the bitmap of an id (a DIB, kept as a copy); an empty block removes it.
    void SetBitmap(long nId, const vq_memory& bitmap);
    // Reads the model's bitmaps (items of the type "Bitmap") afresh; bitmaps given with SetBitmap go.
    virtual void ReloadBitmaps();
    int GetBitmapCount() const noexcept { return m_bitmaps.GetCount(); }
    const CBitmapManager& GetBitmapManager() const noexcept { return m_bitmaps; }

    // Forgets the item's communicator (the item is going).
    bool RemoveCommunicatorFromItemCache(const qItem* pItem);
    // The communicators go before the document's items.
    void OnCloseDocument() override;
    // Idle time redraws the charts of the histograms marked for it.
    void OnIdle() override;

    // The grid item of a cell that shows a spreadsheet (grid-item kinds 5, 7 and 13): the program's
    // document makes its own; the base keeps the current one.
    virtual CVQGridItem* CreateSpreadsheetXYCell(CVQGridItem* pCurrent) { return pCurrent; }

    CSuperLineManager* get_superline_manager() const noexcept { return m_pSuperLineManager.get(); }
    const FigPartDef* GetSuperLinePartById(long nId) const;

    // The histograms of the document that scripts feed.
    CHistogramManager& GetHistogramManager() noexcept { return m_histogramManager; }
    // Whether the document is still alive (UI thread only).
    static bool IsAlive(const CZadIvoruDoc* pDoc) noexcept;

private:
    CBitmapManager m_bitmaps;
    std::unique_ptr<CSuperLineManager> m_pSuperLineManager;
    CHistogramManager m_histogramManager;
};

// The project document of the main window; without one shown there, the document made last of those
// still alive; null when there is none.
CZadIvoruDoc* qvm_document();
