// The procedure diagram's boxes that list several items at once: the employee box shows a procedure's
// employees side by side in columns of a box drawn in perspective, the document folder box shows
// folders stacked in rows, each with a barrel. Each listed item is a row object that evaluates the
// row's sensors on that item. Pointing at a column or row hands its item to scripts as "g_ArgItem".
#pragma once

#include "CRectFrameDo.h"

#include "vqkernel/fit_binding.h"
#include "win32/win32_gdi.h"

#include <memory>
#include <string>
#include <vector>

#include "figura/CSimpleRectTracker.h"

class CProcedureListBoxDo;

// The shared trackers of the two boxes: one link handle per employee, two per folder, rebuilt for the
// box that asks.
class CEmployeeBoxTracker : public CSimpleRectTracker {
public:
    CEmployeeBoxTracker() : CSimpleRectTracker(16) {}
};

class CDocumentFolderBoxTracker : public CSimpleRectTracker {
public:
    CDocumentFolderBoxTracker() : CSimpleRectTracker(16) {}
};

// One listed item of a box: its sensors are read on the item; a change redraws the owning box.
class CListBoxRowData : public CFitClient {
public:
    CListBoxRowData(iSensor_class& sensors, long text_sensor);
    ~CListBoxRowData() override;
    CListBoxRowData(const CListBoxRowData&) = delete;
    CListBoxRowData& operator=(const CListBoxRowData&) = delete;

    void SetOwner(CProcedureListBoxDo* owner) noexcept { m_owner = owner; }
    CProcedureListBoxDo* GetOwner() const noexcept { return m_owner; }
    void SetTemplateKey(std::uint32_t key) noexcept { m_templateKey = key; }
    std::uint32_t GetTemplateKey() const noexcept { return m_templateKey; }
    // The listed item becomes the row's data server, on which its sensors are evaluated.
    void SetItem(qItem* item);
    qItem* GetItem() const noexcept { return m_server.GetServerItem(); }
    void SetIndex(long index) noexcept { m_index = index; }
    long GetIndex() const noexcept { return m_index; }
    // The row's text as its sensor gives it.
    std::string Text();
    long TextSensor() const noexcept { return m_textSensor; }
    // The sensor's handler: the owning box draws again.
    void OnTextChanged();

private:
    CFitServer m_server;
    CProcedureListBoxDo* m_owner = nullptr;
    std::uint32_t m_templateKey = 0;
    long m_index = -1;
    long m_textSensor;
};

class CEmployeeData : public CListBoxRowData {
public:
    enum : long { ED_TEXT = 70 };
    CEmployeeData();
    static iSensor_class& employee_row_sensor_class();
};

class CDocumentFolderData : public CListBoxRowData {
public:
    enum : long { DF_TEXT = 170 };
    CDocumentFolderData();
    static iSensor_class& folder_row_sensor_class();
};

// What both boxes share: the rows rebuilt from the box sensor's collection, the perspective faces,
// pointing at a row and the shared tracker's handles.
class CProcedureListBoxDo : public CRectFrameDo {
public:
    static constexpr long drawer_kind = 106;
    static constexpr long font_height = 12;
    static constexpr long point_property = 210;

    ~CProcedureListBoxDo() override;

    // Re-reads the place and rebuilds the rows from the box sensor's collection.
    void ReadData() override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // Property 210 at a point inside the box: 33, then the row's item in "g_ArgItem" (false, with 0,
    // when no row is there).
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;
    CTracker* GetTracker(CDrawArea* pArea) override;
    // The box and its perspective faces: the top raised and the right side widened by the depth.
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;

    int GetRowCount() const noexcept { return static_cast<int>(m_rows.size()); }
    CListBoxRowData* GetRow(int i) const { return m_rows.at(static_cast<std::size_t>(i)).get(); }
    const LOGFONTA& GetTextFont() const noexcept { return m_font; }
    long Depth() const noexcept { return m_depth; }
    // The row a point falls in, or -1.
    int RowAt(const RECT& r, POINT p) const noexcept;
    // The sensor's handler: the collection changed.
    void OnCollectionChanged() { ReadData(); }

protected:
    CProcedureListBoxDo(iSensor_class* pSensorClass, iSensor_class& own, CShapeManager* pManager,
                        long collection_sensor, long depth, bool columns);
    virtual std::unique_ptr<CListBoxRowData> MakeRow() const = 0;
    virtual CSimpleRectTracker& SharedTracker() const = 0;
    // The handles one tracker shows for n rows.
    virtual std::vector<STrackItem> Handles(long n) const = 0;
    // Draws row i of n inside the normalised rectangle r.
    virtual void DrawRow(HDC dc, const RECT& r, int i, int n) = 0;
    // The row's text, centred on x and the middle of a band from top to bottom, clipped to `clip`.
    void DrawRowText(HDC dc, int i, int x, const RECT& band, const RECT& clip);

private:
    void RebuildRows();
    std::vector<qItem*> CollectionItems();

    std::vector<std::unique_ptr<CListBoxRowData>> m_rows;
    LOGFONTA m_font{};
    long m_collectionSensor;
    long m_depth;
    bool m_columns;
    bool m_reading = false;
};

// The employees of a procedure in columns of equal width (sensor 1100: the collection).
class CWorkFlowProcedureEmployeeDo : public CProcedureListBoxDo {
public:
    enum : long { EB_EMPLOYEES = 1100 };
    static constexpr long depth = 15;
    explicit CWorkFlowProcedureEmployeeDo(CShapeManager* pManager, iSensor_class* pSensorClass = nullptr);
    static iSensor_class& employee_box_sensor_class();
    static CEmployeeBoxTracker& employee_tracker();

protected:
    std::unique_ptr<CListBoxRowData> MakeRow() const override;
    CSimpleRectTracker& SharedTracker() const override { return employee_tracker(); }
    std::vector<STrackItem> Handles(long n) const override;
    void DrawRow(HDC dc, const RECT& r, int i, int n) override;
};

// Document folders in rows of equal height, each a barrel (sensor 1200: the collection).
class CProcedureDocumentFolderDo : public CProcedureListBoxDo {
public:
    enum : long { FB_FOLDERS = 1200 };
    static constexpr long depth = 30;
    explicit CProcedureDocumentFolderDo(CShapeManager* pManager, iSensor_class* pSensorClass = nullptr);
    static iSensor_class& folder_box_sensor_class();
    static CDocumentFolderBoxTracker& folder_tracker();

protected:
    std::unique_ptr<CListBoxRowData> MakeRow() const override;
    CSimpleRectTracker& SharedTracker() const override { return folder_tracker(); }
    std::vector<STrackItem> Handles(long n) const override;
    void DrawRow(HDC dc, const RECT& r, int i, int n) override;
};
