// The entity factory's watched script expressions, evaluated on the grid's data server item: the
// commands expression ("_ppCommandsExpression", sensor 10), the preset expression
// ("_ppPresetExpression", sensor 11) and the background picture's offsets ("_ppBkgBitmapX",
// "_ppBkgBitmapY", sensors 20 and 21). A change of a value tells the factory.
#pragma once

#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <map>
#include <string>

class CEntityItemFactory;

class CEIFFactorySensors : public CFitClient {
public:
    enum : long { s_commands = 10, s_preset = 11, s_bkg_x = 20, s_bkg_y = 21 };

    explicit CEIFFactorySensors(CEntityItemFactory* factory);
    ~CEIFFactorySensors() override;
    CEIFFactorySensors(const CEIFFactorySensors&) = delete;
    CEIFFactorySensors& operator=(const CEIFFactorySensors&) = delete;

    void SetExpression(long id, const std::string& text);
    // The value as a whole number: 0 without an expression, for a failing one, an item (its address
    // is never a number) or a kind that is no number.
    long GetNumber(long id);
    // A sensor's value changed.
    void OnChanged(long id);

private:
    // Follows the data server's item, which may change after the expressions were set.
    void Relink();

    CEntityItemFactory* m_factory;
    std::map<long, std::string> m_expressions;
    std::uint32_t m_linkedItem = 0;
};
