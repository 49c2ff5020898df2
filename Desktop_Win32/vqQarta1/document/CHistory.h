// The navigation history of a property explorer: the items it showed, with Back and Forward. Without
// desktops it is a browser-like list; with desktops nothing is dropped and Back and Forward follow the
// order in which the entries were visited.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEntityDocItem;
class CVQSuperDoc;

class CHistory : public CFitServer {
public:
    class CHistoryState {
    public:
        // The item the entry shows; null once it was deleted.
        qItem* GetKernelItem() const noexcept;
        // The shown item's communicator; null once the item was deleted.
        CEntityDocItem* GetEntityDocItem() const;
        // Entries show items: none stands for a document port.
        CFitServer* GetEntityDocPort() const noexcept { return nullptr; }
        bool IsDead() const noexcept { return GetKernelItem() == nullptr; }

        qItemPtr item;
        std::int64_t page_id = 0;   // page active when the user left the entry
        std::uint32_t entry_id = 0; // unique in the run of the program
        std::int32_t visit = 0;     // 0: not visited (forgotten)
    };

    static constexpr int max_entries = 100;
    // Visit numbers from here on are never the next visited entry.
    static constexpr std::int32_t max_visit = 1000000;

    CHistory();
    ~CHistory() override;
    CHistory(const CHistory&) = delete;
    CHistory& operator=(const CHistory&) = delete;

    // The document whose interpreter runs the history-move handler.
    void SetDocument(CVQSuperDoc* document) noexcept { m_pDocument = document; }

    // ---- Navigation
    // True when a new entry was added. With desktops an item already held only becomes current again
    // (with `activate` its window is shown); without, the entries after the current one are dropped.
    bool Visit(qItem* item, std::int64_t page_id, bool activate);
    // The same for a shown object: an item's communicator, or a data client of one.
    bool Visit(CFitFace* object, std::int64_t page_id, bool activate);
    bool CanGoBack();
    bool CanGoForward();
    int FindBackIndex();
    int FindForwardIndex();
    qItem* GoBack(std::int64_t& page_id);
    qItem* GoForward(std::int64_t& page_id);
    // Id -1 leaves no current entry.
    qItem* GoToEntry(long id, std::int64_t& page_id, bool restamp);
    void SetCurrentEntryPage(std::int64_t page_id);
    // The document's history-move script, run for a Back or Forward move: its value, 0 when none ran.
    long RunHistoryMoveHandler(bool back);
    void Clear();
    void Reset() { Clear(); }

    // ---- Queries and maintenance
    int GetCount() const noexcept { return static_cast<int>(m_entries.size()); }
    int GetCurrentIndex() const noexcept { return m_nPosition; }
    std::uint32_t GetCurrentEntryId() const noexcept;
    int GetNumber() const noexcept { return m_nNumber; }
    CHistoryState* GetEntryAt(int index) const { return m_entries[static_cast<std::size_t>(index)].get(); }
    qItem* GetKernelItemAt(int index) const { return GetEntryAt(index)->GetKernelItem(); }
    // Null out of range or when the entry is dead.
    qItem* GetEntryItem(int index) const;
    CHistoryState* FindEntryById(long id) const;
    int FindEntryIndexById(long id) const;
    CHistoryState* FindEntryByObject(const qItem* item) const;
    qItem* GetItemBack(int steps);
    void RemoveEntryAt(int index);
    // Drops dead entries and the oldest beyond the limit; the position, and `index` when given,
    // follow their entries.
    void RemoveDeadEntries(int* index = nullptr);
    long FindPreviousVisitedId(long id) const;
    long FindNextVisitedId(long id) const;
    long GetMostRecentId() const;
    long GetLeastRecentId() const;
    void StampVisit(CHistoryState& entry) noexcept { entry.visit = m_nNextVisit++; }
    void ForgetVisit(long id);
    void ForgetAllVisits();

private:
    void erase_at(int index, int* other);
    // The current entry being left for a new one: it keeps `page_id`, and follows the entries visited
    // after it when there are any.
    void leave_current(std::int64_t page_id);
    qItem* move_to(int index, std::int64_t& page_id);

    std::vector<std::unique_ptr<CHistoryState>> m_entries; // oldest first
    int m_nPosition = -1;
    CVQSuperDoc* m_pDocument = nullptr;
    int m_nNumber;
    std::int32_t m_nNextVisit = 1;
};
