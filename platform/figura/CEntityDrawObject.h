// The base of the shapes that show a kernel item: the sensor class the shape's bound sensors come
// from, the layer its data is kept in (2 HIMETRIC, 10 logical, 20 time and location), its own tracker
// if it has one, script variables it hands to the expressions it runs, and a redraw that covers both
// the place the shape left and the place it took.
#pragma once

#include "figura/CMultiLayerObject.h"
#include "vqcore/variant.h"

#include <cstdint>
#include <map>
#include <string>

class CFitClient;
class iSensor_class;

class CEntityDrawObject : public CMultiLayerObject {
public:
    // A null sensor class takes the base's own ("CEntityDrawObject").
    CEntityDrawObject(iSensor_class* pSensorClass, long nDataLayer, CShapeManager* pManager);
    ~CEntityDrawObject() override;
    CEntityDrawObject(const CEntityDrawObject&) = default;
    CEntityDrawObject& operator=(const CEntityDrawObject&) = default;

    // The base's sensor class, parent of the sensor classes of every shape built on it.
    static iSensor_class& base_sensor_class();
    iSensor_class* GetSensorClass() const noexcept { return m_pSensorClass; }

    // Reads the shape's data from its item again (the base has nothing to read) and writes it back.
    virtual void ReadData() {}
    virtual bool SaveData() { return true; }
    // The shape's answer to a property of the library (the link zones, the tracking flag, ...):
    // handled or not. The base answers 414 with false and leaves the rest.
    virtual bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea);
    // Applies the shape's changed bound values at once (code 16). A drawing that follows the clock kicks
    // every shape that answers 414 with true on each update; the base has nothing to apply.
    virtual void TimersKick(long /*code*/, long /*a*/, long /*b*/, void* /*subject*/) {}

    // The tracker the library shows around the selected shape: the shape's own, else the graphics
    // manager's of the shape's tracker kind, else none.
    virtual CTracker* GetTracker(CDrawArea* pArea);
    // A shape with a rectangle tracker lets it draw the handles and find what lies under the mouse.
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    void SetOwnTracker(CTracker* pTracker) noexcept { m_pTracker = pTracker; }

    // A whole number the shape's maker hands the draw object with its item (what it means is the
    // shape's own).
    std::int32_t GetItemValue() const noexcept { return m_nItemValue; }
    void SetItemValue(std::int32_t nValue) noexcept { m_nItemValue = nValue; }

    // Variables the shape's scripts see under these names.
    void SetBasicVar(const std::string& name, const variant& value) { m_vars[name] = value; }
    const variant* GetBasicVar(const std::string& name) const;

    // The shape moved or changed look: the areas draw again what it covered before (`before`, its
    // old draw rectangle) and what it covers now.
    void RedrawShape(const RECT& before);
    void RedrawShape();

    // The handler bound sensors of position use: the shape re-reads its data and draws again.
    static void DefaultChangePosRoutine(CFitClient* pClient, long nId, long nStage, long nFlags,
                                        void* pSubject);
    // The same for a shape at hand.
    void OnPositionChanged();

private:
    iSensor_class* m_pSensorClass;
    CTracker* m_pTracker = nullptr;
    std::int32_t m_nItemValue = 0;
    std::map<std::string, variant> m_vars;
};
