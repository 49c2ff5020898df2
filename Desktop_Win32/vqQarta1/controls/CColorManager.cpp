#include "controls/CColorManager.h"

#include "controls/hvs_color.h"

#include "figura/CEntityDocItem.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <array>
#include <cmath>

using SColorInfo = CColorManager::SColorInfo;

namespace {

using kernel::script::Value;

iSensor_id g_collectionSensor, g_sortSensor, g_reloadSensor, g_modeSensor;

CColorManager* manager_of(CFitClient* client) {
    return dynamic_cast<CColorManager*>(client);
}

void on_collection(CFitClient* client, long, long, long, void*) {
    if (CColorManager* m = manager_of(client); m != nullptr)
        m->LoadPalette();
}

void on_sort_kind(CFitClient* client, long id, long, long, void*) {
    if (CColorManager* m = manager_of(client); m != nullptr)
        m->ApplySortKind(client->SensorGetValue(id));
}

void on_mode(CFitClient* client, long id, long, long, void*) {
    if (CColorManager* m = manager_of(client); m != nullptr)
        m->ApplyPaletteMode(client->SensorGetValue(id));
}

short to_short(const variant& v) {
    return static_cast<short>(v.ToLong());
}

const char* const default_expressions[] = {"Settings.Colors", "self.H",    "self.S",
                                           "self.V",          "self.Name", "g_nPaletteMode"};
const char* const expression_globals[] = {"g_sColorsCollectionExpr", "g_sColorHExpr",
                                          "g_sColorSExpr",           "g_sColorVExpr",
                                          "m_sColorNameExpr",        "g_sColorModeIndicatorExpr"};

int component(const SColorInfo& c, int axis) {
    return axis == CColorManager::axis_hue          ? c.hue
           : axis == CColorManager::axis_saturation ? c.saturation
                                                    : c.value;
}

COLORREF rgb_of(int hue, int value, int saturation) {
    WORD r = 0, g = 0, b = 0;
    HVS2RGB(static_cast<WORD>(std::clamp(hue, 0, 0xFFFF)), static_cast<WORD>(std::clamp(value, 0, 0xFFFF)),
            static_cast<WORD>(std::clamp(saturation, 0, 0xFFFF)), &r, &g, &b);
    return RGB(r, g, b);
}

double cube_distance(int a, int b, int c) {
    return std::cbrt(std::pow(std::abs(a), 3.0) + std::pow(std::abs(b), 3.0) + std::pow(std::abs(c), 3.0));
}

} // namespace

iSensor_class& CColorManager::sensor_class() {
    static iSensor_class c(nullptr, 4, 0, "CColorManager",
                           {{0, &g_collectionSensor, 0x408, &on_collection},
                            {4, &g_sortSensor, 0x48, &on_sort_kind},
                            {5, &g_reloadSensor, 0x48, &on_collection},
                            {10, &g_modeSensor, 0x48, &on_mode}});
    return c;
}

CColorManager::CColorManager() : CFitServer(1, -1) {
    for (int i = 0; i < expr_count; ++i)
        m_expressions[i] = default_expressions[i];
    sensor_set_sensor_class(&sensor_class());
}

CColorManager::~CColorManager() {
    for (Color_manager_client* c : m_controls)
        if (c != nullptr)
            c->DetachColorManager();
    m_controls.clear();
    m_document = nullptr;
    sensor_set_sensor_class(nullptr);
}

void CColorManager::Attach(CVQSuperDoc* document, CFitServer* application_server) {
    if (application_server == nullptr)
        if (CVQApp* app = CVQApp::GetVQApp(); app != nullptr)
            application_server = dynamic_cast<CFitServer*>(&app->GetAppClient());
    if (application_server != nullptr && GetServer(0) != application_server) {
        link(application_server, 0, 1);
        SetDataServer(1);
    }
    m_document = document;
    Initialize();
}

void CColorManager::Initialize() {
    if (m_document != nullptr) {
        Qvm_interpreter& vm = *m_document->GetBasicInterpreter();
        // The script modules' own statements, which set these globals, run before the machine's
        // first script of a build: one runs here, so they are set before they are read.
        Value started;
        vm.Evaluate(started, "0", VM_EVALUATE);
        for (int i = 0; i < expr_count; ++i) {
            const Value v = vm.GetValue(expression_globals[i]);
            const std::string text = kernel::binding::to_variant(v).ToString().c_str();
            if (!text.empty())
                m_expressions[i] = text;
        }
    }
    SensorSetExpression(0, m_expressions[expr_collection]);
    SensorSetExpression(10, m_expressions[expr_mode]);
    SetPaletteMode(static_cast<int>(SensorGetValue(10).ToLong()));
    SensorSetExpression(4, "settings.ColorSortingKind");
    SensorSetExpression(5, "g_sColorRedeadIndicator");
    SensorGetValue(4);
    SensorGetValue(5);
}

bool CColorManager::RunScript(Value& result, qItem* self, const std::string& text, int flags,
                              const Value* user_input) {
    Qvm_interpreter local;
    Qvm_interpreter& vm = m_document != nullptr ? *m_document->GetBasicInterpreter() : local;
    const Value previous_self = vm.GetSelfRef();
    const Value previous_input = vm.GetUserInputVal();
    vm.SetSelfRef(self != nullptr ? Value::from_object(kernel::binding::item_object(self)) : Value());
    if (user_input != nullptr)
        vm.SetUserInputVal(*user_input);
    const bool ok = vm.Evaluate(result, text, flags);
    vm.SetSelfRef(previous_self);
    if (user_input != nullptr)
        vm.SetUserInputVal(previous_input);
    return ok;
}

std::vector<qItem*> CColorManager::ReadCollectionItems() {
    std::vector<qItem*> items;
    if (m_document == nullptr)
        return items;
    Value value;
    if (!RunScript(value, nullptr, m_expressions[expr_collection], VM_EVALUATE))
        return items;
    kernel::script::Script_object* object = value.object();
    if (object == nullptr || !object->is_collection())
        return items;
    for (std::size_t i = 0; i < object->size(); ++i)
        if (qItem* item = kernel::binding::object_item(object->at(i).object()); item != nullptr)
            items.push_back(item);
    // The palette's order is its items' order number, then their id (the collection's own order
    // where neither is given).
    std::stable_sort(items.begin(), items.end(), [](const qItem* a, const qItem* b) {
        const long ao = a->getQLong("OrderNo"), bo = b->getQLong("OrderNo");
        return ao != bo ? ao < bo : a->GetId() < b->GetId();
    });
    return items;
}

SColorInfo CColorManager::ReadColor(CEntityDocItem* communicator) {
    SColorInfo c;
    qItem* item = communicator != nullptr ? communicator->GetQItem() : nullptr;
    if (item == nullptr)
        return c;
    Value v;
    auto number = [&](int which) -> short {
        return RunScript(v, item, m_expressions[which], VM_EVALUATE)
                   ? to_short(kernel::binding::to_variant(v))
                   : 0;
    };
    c.hue = number(expr_hue);
    c.saturation = number(expr_saturation);
    c.value = number(expr_value);
    if (RunScript(v, item, m_expressions[expr_name], VM_EVALUATE))
        c.name = kernel::binding::to_variant(v).ToString().c_str();
    return c;
}

void CColorManager::LoadPalette() {
    m_items.clear();
    m_palette.clear();
    for (qItem* item : ReadCollectionItems()) {
        m_items.emplace_back(item);
        CEntityDocItem::CreateItemCommunicator(item);
    }
    // Counted as a whole int: a long palette loads whole instead of reading as negative.
    m_palette.reserve(m_items.size());
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        m_palette.push_back(ReadColor(GetItemCommunicator(i)));
    m_state |= 1;
    RepaintPaletteControls();
}

void CColorManager::RefreshPalette() {
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    LoadPalette();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void CColorManager::ReloadColor(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || index >= static_cast<int>(m_palette.size()))
        return;
    m_palette[static_cast<std::size_t>(index)] = ReadColor(GetItemCommunicator(index));
    RepaintPaletteControls();
}

CEntityDocItem* CColorManager::GetItemCommunicator(int index) const {
    // The cache keeps the communicator made at the load; one removed meanwhile is made again.
    qItem* item = GetColorItem(index);
    return item != nullptr ? CEntityDocItem::CreateItemCommunicator(item) : nullptr;
}

qItem* CColorManager::GetColorItem(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size())
               ? m_items[static_cast<std::size_t>(index)].get()
               : nullptr;
}

bool CColorManager::SetColor(int index, int hue, int value, int saturation, const std::string& name) {
    qItem* item = GetColorItem(index);
    if (item == nullptr)
        return false;
    if (index < static_cast<int>(m_palette.size())) {
        SColorInfo& c = m_palette[static_cast<std::size_t>(index)];
        c.hue = static_cast<short>(hue);
        c.saturation = static_cast<short>(saturation);
        c.value = static_cast<short>(value);
        c.name = name;
    }
    // The name is data: it is bound as UserInput and never becomes part of the statement. Each
    // component goes back through the expression it was read with.
    const std::string statement = m_expressions[expr_name] + " = UserInput;" + m_expressions[expr_hue] +
                                  " = " + std::to_string(hue) + ";" + m_expressions[expr_saturation] + " = " +
                                  std::to_string(saturation) + ";" + m_expressions[expr_value] + " = " +
                                  std::to_string(value);
    Value result;
    const Value input = Value::from_text(name);
    return RunScript(result, item, statement, VM_EXECUTE, &input);
}

void CColorManager::ClearColorsCollection() {
    for (qItem* item : ReadCollectionItems())
        if (qCollection* owner = item->get_owner_collection(); owner != nullptr)
            owner->DeleteElement(nullptr, item);
}

void CColorManager::EnsureColors(bool named) {
    if (named) {
        if ((m_state & 1) == 0)
            LoadPalette();
    } else if ((m_state & 2) == 0) {
        BuildGrid();
    }
}

int CColorManager::GetColorCount(bool named) {
    EnsureColors(named);
    return static_cast<int>(GetList(named).size());
}

void CColorManager::BuildGrid() {
    m_grid.clear();
    // Too few steps would divide by zero: hue needs one, saturation and value two.
    const int hue_steps = std::max(1, m_steps[axis_hue]);
    const int sat_steps = std::max(2, m_steps[axis_saturation]);
    const int val_steps = std::max(2, m_steps[axis_value]);
    const int hue_step = (m_max[axis_hue] - m_min[axis_hue]) / hue_steps;
    const int sat_step = (m_max[axis_saturation] - m_min[axis_saturation]) / (sat_steps - 1);
    const int val_step = (m_max[axis_value] - m_min[axis_value]) / (val_steps - 1);
    m_grid.reserve(static_cast<std::size_t>(hue_steps * sat_steps * val_steps));
    for (int i = 0; i < hue_steps; ++i)
        for (int j = 0; j < sat_steps; ++j)
            for (int k = 0; k < val_steps; ++k)
                m_grid.push_back(SColorInfo{static_cast<short>(m_min[axis_hue] + i * hue_step),
                                            static_cast<short>(m_min[axis_saturation] + j * sat_step),
                                            static_cast<short>(m_min[axis_value] + k * val_step),
                                            {}});
    SortGrid();
    m_state |= 2;
}

int CColorManager::SecondaryAxis() const {
    switch (m_sortKind) {
    case axis_hue:
        return m_steps[axis_value] < m_steps[axis_saturation] ? axis_value : axis_saturation;
    case axis_saturation:
        return m_steps[axis_hue] < m_steps[axis_value] ? axis_hue : axis_value;
    default:
        return m_steps[axis_hue] < m_steps[axis_saturation] ? axis_hue : axis_saturation;
    }
}

int CColorManager::LargerAxis() const {
    return 3 - m_sortKind - SecondaryAxis();
}

void CColorManager::SortGrid() {
    const std::array<int, 3> keys{m_sortKind, SecondaryAxis(), LargerAxis()};
    sort_ascending = true;
    std::sort(m_grid.begin(), m_grid.end(), [&keys](const SColorInfo& a, const SColorInfo& b) {
        for (int axis : keys)
            if (const int d = component(a, axis) - component(b, axis); d != 0)
                return sort_ascending ? d < 0 : d > 0;
        return false;
    });
}

int CColorManager::GetPrimaryStepCount() {
    EnsureColors(false);
    return m_steps[m_sortKind];
}

int CColorManager::GetLargerStepCount() {
    EnsureColors(false);
    return m_steps[LargerAxis()];
}

int CColorManager::GetSmallerStepCount() {
    EnsureColors(false);
    return m_steps[SecondaryAxis()];
}

std::string CColorManager::GetColorName(int index, bool named) const {
    const auto& list = GetList(named);
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].name
                                                               : std::string();
}

COLORREF CColorManager::GetColorRGB(int index, bool named) {
    EnsureColors(named);
    const auto& list = GetList(named);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return no_color;
    const SColorInfo& c = list[static_cast<std::size_t>(index)];
    return rgb_of(c.hue, c.value, c.saturation);
}

bool CColorManager::GetColorHSV(int index, bool named, int& hue, int& saturation, int& value) const {
    const auto& list = GetList(named);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    const SColorInfo& c = list[static_cast<std::size_t>(index)];
    hue = c.hue;
    saturation = c.saturation;
    value = c.value;
    return true;
}

int CColorManager::FindNearestColor(int hue, int value, int saturation, bool named,
                                    double* rgb_distance) const {
    const COLORREF target = rgb_of(hue, value, saturation);
    double best = std::cbrt(3.0 * 240 * 240 * 240);
    double best_rgb = std::cbrt(3.0 * 255 * 255 * 255);
    int found = -1;
    const auto& list = GetList(named);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SColorInfo& c = list[i];
        const double d = cube_distance(c.saturation - saturation, c.value - value, c.hue - hue);
        if (d < best) {
            best = d;
            found = static_cast<int>(i);
        }
        const COLORREF rgb = rgb_of(c.hue, c.value, c.saturation);
        const double drgb =
            cube_distance(GetRValue(rgb) - GetRValue(target), GetGValue(rgb) - GetGValue(target),
                          GetBValue(rgb) - GetBValue(target));
        best_rgb = std::min(best_rgb, drgb);
    }
    if (rgb_distance != nullptr)
        *rgb_distance = best_rgb;
    return found;
}

COLORREF CColorManager::GetGreyShade(int position, int count) {
    if (count <= 0)
        return rgb_of(160, 0, 0); // no scale to place the position on: black
    const double t = static_cast<double>(position) / count - 1.0;
    const double s = std::clamp(1.0 - t * t, 0.0, 1.0);
    return rgb_of(160, static_cast<int>(s * 240), 0);
}

int CColorManager::ChooseStepAxis(int a, int b, int c, int offset, int& count) {
    int best_axis = 0, best_k = 0;
    long long best_product = 0;
    const int steps[3] = {c, b, a};
    for (int i = 0; i < 3; ++i) {
        const long long step = steps[i];
        long long k = 1;
        if (step > 0) {
            if (offset < 0)
                k = std::max<long long>(1, (-static_cast<long long>(offset) + step - 1) / step);
        } else if (offset + step < 0) {
            continue; // a step that never brings the offset up is no candidate
        }
        const long long product = k * step;
        if (best_axis == 0 || product < best_product) {
            best_axis = 3 - i;
            best_k = static_cast<int>(k);
            best_product = product;
        }
    }
    count = best_k;
    return best_axis;
}

int CColorManager::SetPaletteMode(int mode) {
    const int previous = m_paletteMode;
    m_paletteMode = mode;
    if (mode != previous)
        RepaintPaletteControls();
    return previous;
}

void CColorManager::ApplySortKind(const variant& value) {
    const long kind = value.ToLong();
    if (kind >= axis_hue && kind <= axis_value)
        m_sortKind = static_cast<int>(kind);
    if ((m_state & 2) != 0)
        SortGrid();
    RepaintPaletteControls();
}

void CColorManager::ApplyPaletteMode(const variant& value) {
    SetPaletteMode(static_cast<int>(value.ToLong()));
}

int CColorManager::RegisterPaletteControl(Color_manager_client* control) {
    const int before = GetPaletteControlCount();
    if (std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end())
        m_controls.push_back(control);
    return before;
}

void CColorManager::UnregisterPaletteControl(Color_manager_client* control) {
    if (auto it = std::find(m_controls.begin(), m_controls.end(), control); it != m_controls.end())
        m_controls.erase(it);
}

void CColorManager::CompactPaletteControls() {
    if (m_controls.size() >= 3)
        m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), nullptr), m_controls.end());
}

void CColorManager::RepaintPaletteControls() {
    for (Color_manager_client* c : m_controls)
        if (c != nullptr)
            if (HWND hwnd = c->GetPaletteHwnd(); hwnd != nullptr && ::IsWindow(hwnd))
                ::InvalidateRect(hwnd, nullptr, TRUE);
}
