// Program-wide interface settings of the library.
#pragma once

// The interface mode word: bit 0 lets scripts change the mode, bit 1 docks panels that can be pinned,
// bit 2 rebuilds the shared drawing objects on a system colour change and gives context menus the
// system entries. 1 until the program sets it.
int GetUIMode() noexcept;
void SetUIMode(int nMode) noexcept;

// The screen's resolution in dots per inch.
int get_system_current_dpi();

class User_interface_settings {
public:
    static User_interface_settings& instance();

    // Pixels of the status-bar pane that shows the mouse position.
    int width_of_position_indicator_at_status_bar() const noexcept { return m_nPositionIndicatorWidth; }
    void set_width_of_position_indicator_at_status_bar(int nWidth) noexcept;
    // Whether context menus offer the properties entry.
    bool show_menu_properties_item() const noexcept { return m_bShowMenuPropertiesItem; }
    void set_show_menu_properties_item(bool bShow) noexcept { m_bShowMenuPropertiesItem = bShow; }
    // Whether page identifiers take the nesting level as their context.
    bool nesting_level_as_page_identifier_context() const noexcept { return m_bNestingLevelContext; }
    void set_nesting_level_as_page_identifier_context(bool bOn) noexcept { m_bNestingLevelContext = bOn; }
    // Whether palette combos show the tip their form gives them.
    bool show_palette_combo_tooltip() const noexcept { return m_bPaletteComboTooltip; }
    void set_show_palette_combo_tooltip(bool bShow) noexcept { m_bPaletteComboTooltip = bShow; }
    // Whether sheets of the Gantt extension are Gantt sheets to their context menus: the go-to-activity
    // entry and the column's item commands, and neither the settings entry nor copy and paste.
    bool vorel_only_setting() const noexcept { return m_bVorelOnly; }
    void set_vorel_only_setting(bool bOn) noexcept { m_bVorelOnly = bOn; }
    // Whether the local configuration names a default character set (then the utility library's
    // default character set is it).
    bool try_to_find_local_default_charset() const noexcept;

private:
    User_interface_settings() = default;

    int m_nPositionIndicatorWidth = 160;
    bool m_bShowMenuPropertiesItem = true;
    bool m_bNestingLevelContext = false;
    bool m_bPaletteComboTooltip = true;
    bool m_bVorelOnly = false;
};
