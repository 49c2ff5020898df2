// The program's items on the clipboard, as the charts and scripts move them: an item list or a
// collection's items copied or cut, and pasted into a collection. A paste of what was cut last moves
// those items into the collection; anything else pastes copies of the items' values. One is made for
// each use; what was cut is remembered by the process until the next copy or cut.
#pragma once

#include <vector>

class qCollection;
class qItem;
class qThread;

class CEntityClipboard {
public:
    // False, and the clipboard as it was, when none of the items lives.
    bool CopyItem(const std::vector<qItem*>& items);
    bool CutItem(const std::vector<qItem*>& items);
    // Whether the clipboard holds any of the program's items that still live.
    bool CanPaste() const;
    // The collection's live items.
    bool CopyPort(const qCollection& collection);
    bool CutPort(const qCollection& collection);

    // The items on the clipboard of the collection's element type, put into the collection on the thread:
    // the cut items moved (each once: an item already there stays), else new elements with their
    // values. The pasted items, in the clipboard's order; none for the list of all items of a type.
    std::vector<qItem*> PasteItem(qThread* thread, qCollection& target);

private:
    static bool put(const std::vector<qItem*>& items, bool cut);
    static std::vector<qItem*> live_items(const qCollection& collection);
};
