// The docking state of the project's user toolbars, kept as a toolbars preset in the presentation
// "#UserSettings" so that it is saved with the repository and inherited from base repositories.
#pragma once

#include "document/Bar_layout_record.h"
#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/presentation_component.h"

#include <cstdint>
#include <memory>
#include <vector>

class Presentation_header;

// The operations on the toolbars preset of "#UserSettings". Searches and list changes are those of the
// kernel's component arrays for kind 10 and preset number 1.
class User_toolbar_presets {
public:
    // The layout records of the user toolbars. Their docked sizes are saved in 96-dpi units; the preset in
    // use carries them in the units of the screen it was scaled for, and says which (`get_dpi`), so that
    // applying a preset again never scales twice.
    class Toolbars_preset : public Presentation_component {
    public:
        static constexpr std::uint16_t type = 10;
        static constexpr std::int32_t preset_number = 1;
        static constexpr int base_dpi = 96;
        using Key = std::int32_t;

        Toolbars_preset() : Presentation_component(type) {}
        Toolbars_preset(const Toolbars_preset&) = default;

        Key get_key() const noexcept { return m_nNumber; }
        Bar_layout_records& records() noexcept { return m_records; }
        const Bar_layout_records& records() const noexcept { return m_records; }
        int get_dpi() const noexcept { return m_nDpi; }
        // The docked sizes of every record from the units of get_dpi() into those of `dpi`.
        void scale_to(int dpi);

        std::unique_ptr<Presentation_component> clone_component() const override;
        // Sizes are written in 96-dpi units whatever the preset is scaled for.
        void write_payload(kernel::storage::Byte_writer& w) const override;
        void read_payload(kernel::storage::Byte_reader& r) override;

        std::uint32_t head_words[2] = {};

    private:
        Bar_layout_records m_records;
        std::int32_t m_nNumber = preset_number;
        int m_nDpi = base_dpi; // not saved
    };

    using Array = Component_array<Toolbars_preset>;

    // Lets the kernel read saved toolbars presets; called before any repository is opened.
    static void register_component_type();

    // The "#UserSettings" presentation of the project, made when it does not exist yet.
    static Presentation_header* get_presentation();
    // True when the project has its "#UserSettings" presentation (none is made).
    static bool has_presentation();
    // The current preset, made (empty, in both lists) when none is found in the presentation or in its
    // base repositories.
    static Toolbars_preset* get_current_preset(Presentation_header* presentation);
    // The same without making one: null when nothing is found.
    static Toolbars_preset* find_current_preset(Presentation_header* presentation);

    // Every bar's state into its record, then the current preset saved as the repository's default.
    static void export_current_preset();
    // The own default, else a base repository's default, else the current one, else a base
    // repository's current one; then scaled to the screen and, with `refresh`, the interface rebuilt.
    static void apply_saved_preset(bool refresh);
    // A base repository's default, else the own default, else a base repository's current one, else the
    // current one; saved as the own default, scaled, and with `refresh` the interface rebuilt.
    static void apply_base_preset(bool refresh);
    // The current preset's docked sizes into the units of the screen's resolution.
    static void scale_to_dpi();
    static void scale_to_dpi(int dpi);

    static void set_current(Presentation_header* presentation, Toolbars_preset* preset);
    static void put_current(Component_content_array& list, Toolbars_preset* preset);
    static void save_as_default(Component_content_array& saved, const Toolbars_preset& preset,
                                const vq_string& name);
    static int find_current_index(Component_content_array& list, Toolbars_preset** out = nullptr);
    static int find_default_index(Component_content_array& list, Toolbars_preset** out = nullptr);
    static std::unique_ptr<Toolbars_preset> clone_default(Component_content_array& list);
    static int find_saved_by_name(Component_content_array& list, const Toolbars_preset& like,
                                  const vq_string& name);

private:
    // The rebuild mark, the project document's interface refresh and the main window's layout.
    static void refresh_interface();
};

// The presets' services under the names the script members and the project document call them by.
// The project's "#UserSettings" presentation; null when it has none.
inline Presentation_header* find_user_settings_presentation() {
    return User_toolbar_presets::has_presentation() ? User_toolbar_presets::get_presentation() : nullptr;
}
inline void apply_user_toolbar_settings(bool refresh) {
    User_toolbar_presets::apply_saved_preset(refresh);
}
inline void take_base_toolbar_settings(bool refresh) {
    User_toolbar_presets::apply_base_preset(refresh);
}
inline void save_user_toolbar_settings() {
    User_toolbar_presets::export_current_preset();
}
