// The report's bar-code cell: a frame showing its item's value as a bar code with the text under it.
// Its component watches the value, colours and font of the item through sensors 11001-11024.
#pragma once

#include "CRectFrameDo.h"
#include "Code_bar.h"

#include <memory>

class CCodeBarCellDo;

class CCodeBarComponent : public CFitClient {
public:
    enum : long {
        CB_TEXT = 11001,
        CB_BACK_COLOR = 11002,
        CB_TEXT_COLOR = 11004,
        CB_FACE = 11007,
        CB_SIZE = 11008,
        CB_BOLD = 11009,
        CB_ITALIC = 11010,
        CB_UNDERLINE = 11011,
        CB_STRIKE = 11012,
        CB_SHOW_TEXT = 11024,
    };

    explicit CCodeBarComponent(CCodeBarCellDo* pOwner);
    ~CCodeBarComponent() override;

    static iSensor_class& component_sensor_class();

    // Takes the template's expressions for the owner's key and the item's server, then the text.
    void SetDocumentItem(CFitServer& server);
    void SetCodeText(const std::string& text) { code_bar::SetCodeText(m_symbol, text); }
    const code_bar::Symbol& GetSymbol() const noexcept { return m_symbol; }
    void Draw(HDC dc, const RECT& rect, float zoom);

    void OnCodeTextChanged();
    void OnLookChanged();

private:
    long SensorLong(long id);

    CCodeBarCellDo* m_pOwner;
    code_bar::Symbol m_symbol;
};

class CCodeBarCellDo : public CRectFrameDo {
public:
    static constexpr short object_kind = 9003;
    static constexpr long tracker_kind = 160;

    explicit CCodeBarCellDo(CShapeManager* pManager);
    ~CCodeBarCellDo() override;

    CCodeBarComponent* GetComponent() const noexcept { return m_component.get(); }
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;

protected:
    void OnBound(CFitServer& server) override;

private:
    std::unique_ptr<CCodeBarComponent> m_component;
};
