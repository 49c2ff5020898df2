// The data-bound colour control of forms: it shows the colour its data expression reads and writes
// the colour the user composes back through a statement.
#pragma once

#include "controls/CColorControll.h"
#include "entity_grids/CFitDlgControl.h"

#include <string>

class CFitColorControll : public CColorControll, public CFitDlgControl {
public:
    explicit CFitColorControll(iSensor_class* sensor_class = nullptr);

    void SetDataExpression(const std::string& expression);
    // The statement target; a text naming UserInput runs as written with the colour as UserInput.
    void SetDestExpression(const std::string& expression);

    // The colour read from the data.
    COLORREF GetColor() const override { return m_shownColor & 0x00FFFFFF; }
    // No colour (-1, or any value with the invalid bit): a folded page instead of a swatch.
    bool IsColorUndefined() const override { return (m_shownColor & 0x10000000) != 0; }
    void OnBarChanged(CColorBarCtrl* bar) override;
    // The statement the current colour would run.
    std::string WriteBackStatement() const;

    // Reads the data and shows it; the bars move only for a noticeable change.
    void RefreshFromData();

protected:
    void on_data_server_changed(CFitServer* server, long a, long b) override;

private:
    std::string m_destExpression;
    DWORD m_shownColor = 0;
    bool m_dataShown = false; // a colour of the data reached the bars
};

// The colour a data value stands for: whole numbers and numbers as they are, text as a decimal number;
// an invalid value, an item or anything else gives 0.
DWORD color_of_value(const variant& value);
