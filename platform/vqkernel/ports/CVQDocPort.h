// The kernel's document port: an ordered, searchable list of document items that grids, trees and
// lists read their rows from. It is a data server; derived ports decide what the list holds.
#pragma once

#include "vqkernel/fit_binding.h"

#include "vqcore/vq_string.h"

class CDocument;
class Doc_item;
struct View_port_key;

class CVQDocPort : public CFitServer {
public:
    // Search flags: start with the given item itself; go round to the other end when none is found;
    // a port that lists a window onto a longer list searches the whole list, not only the window.
    enum : int { search_from_current = 0x1, search_wrap = 0x2, search_whole_list = 0x20 };

    explicit CVQDocPort(CDocument* document = nullptr, int mode = 1, unsigned long reserved = 0xFFFFFFFF,
                        int reserved2 = 0);
    ~CVQDocPort() override;

    CDocument* GetDocument() const noexcept { return m_document; }
    // The document is going: the port no longer names it (GetDocument answers null).
    void DetachDocument() noexcept { m_document = nullptr; }

    // Reading in the port's order; null past either end or without data.
    virtual Doc_item* ReadFirst();
    virtual Doc_item* ReadLast();
    virtual Doc_item* ReadNext(Doc_item* current);
    virtual Doc_item* ReadPrev(Doc_item* current);
    virtual bool IsValidItem(Doc_item* item);
    virtual bool ExistsAnyItem();
    // The first and last positions; false without data.
    virtual bool GetItemsRange(long& first, long& last);
    // -1 without data or when the item is not listed.
    virtual long GetItemPosition(Doc_item* item);
    virtual Doc_item* GetItemAtPosition(long position);

    // ---- Ports that list a window onto a longer list: the reading calls above see the window, the
    // scroll queries below the whole list (positions are the same in both). A port that lists all its
    // items has no scroll range: its rows are the whole list.
    // The first and last positions of the whole list; false without a window or without data.
    virtual bool GetScrollRange(long context, long& first, long& last);
    // An item's position in the whole list; -1 without a window or when the item is not in it.
    virtual long GetScrollPosition(Doc_item* item, long context);
    virtual Doc_item* GetItemAtScrollPosition(long position, long context);
    // The item `delta` rows away from `from` over the whole list, held at either end; null when
    // `from` is not in the list.
    virtual Doc_item* GetItemByDelta(Doc_item* from, long delta);
    // The window starts at the item, as far as the list allows; false without a window or for an
    // item not in the list.
    virtual bool MoveWindowTo(Doc_item* item);

    // Incremental search: OnOpenSearch starts one, the texts typed then go to SearchNext/SearchPrev,
    // which keep the text for IsFitSearch and answer the next (previous) item that fits it.
    virtual bool OnOpenSearch();
    virtual Doc_item* SearchNext(Doc_item* from, int flags, const vq_string& text);
    virtual Doc_item* SearchPrev(Doc_item* from, int flags, const vq_string& text);
    // Whether the item's text starts with the search text, regardless of letter case.
    virtual bool IsFitSearch(Doc_item* item);
    const vq_string& GetSearchText() const noexcept { return m_search_text; }

    void SetAutoDelete(bool on) noexcept { m_auto_delete = on; }
    bool IsAutoDeleteing() const noexcept { return m_auto_delete; }
    bool is_auto_deleting() const override { return m_auto_delete; }

    // What a view port was made for, so that a later request can reuse it; false for other ports.
    virtual bool GetViewPortKey(View_port_key& key) const;

    // The rule of IsFitSearch: the value's start, cut to the search text's length, upper-cased, equals
    // the upper-cased search text by the collation; a value shorter than the text never fits.
    static bool text_fits_search(const vq_string& value, const vq_string& search);

protected:
    // The text a search compares: the item's display text in the base.
    virtual vq_string get_search_value(Doc_item* item);

private:
    Doc_item* search(Doc_item* from, int flags, const vq_string& text, bool forward);

    CDocument* m_document;
    vq_string m_search_text;
    bool m_auto_delete = false;
};
