// Two modal item pickers: a drop-down grid at a cell rectangle that lists the members of an external
// object (or the items under a root item), or the items of a data server, and keeps the path of the
// item the user picks.
#pragma once

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

#include <cstdint>

class CDocument;
class CExtItemsBrowseServer;
class CFitServer;
class CGridToolForGridItem;
class CWnd;
class qItem;

class CExtItemsPicker {
public:
    CExtItemsPicker() = default;
    ~CExtItemsPicker();
    CExtItemsPicker(const CExtItemsPicker&) = delete;
    CExtItemsPicker& operator=(const CExtItemsPicker&) = delete;

    // The members of an external object of the kind, or with a root item the items under it; the
    // modal counter of the main window is raised while the drop-down runs. `value` goes to the server.
    void PickExternalItem(CWnd* parent, const RECT& cell, CDocument* document, qItem* root,
                          std::uint32_t kind, std::uint32_t value);
    // The items of a data server; the path kept is the last dotted part of the picked item's.
    void PickItem(CWnd* parent, const RECT& cell, CDocument* document, CFitServer* server);
    vq_string GetPickedPath() const { return m_path; }
    // The server the last external-object pick without a root item made; the picker deletes it.
    CExtItemsBrowseServer* GetServer() const noexcept { return m_server; }

    // The last part of a dotted path: "a.b.c" gives "c", "a.b." gives "a.b", "abc" stays whole.
    static vq_string LastPathPart(const vq_string& path);
    // The drop-down a picker runs now, or null.
    static CGridToolForGridItem* GetRunningTool();

private:
    enum class Mode { external, item };
    void pick(CWnd* parent, const RECT& cell, CDocument* document, qItem* root, CFitServer* server,
              Mode mode);

    CExtItemsBrowseServer* m_server = nullptr;
    vq_string m_path;
};
