#include "vqcore/ini_settings.h"

#include <gtest/gtest.h>

namespace {

class Loaded_flag_settings : public CAbstractIniSettings {
public:
    void Init(const vq_string&) override {}
    bool Load(const vq_string&) override { return loaded = true; }
    bool GetInt(const vq_string&, const vq_string&, int&) override { return false; }
    bool GetString(const vq_string&, const vq_string&, vq_string&) override { return false; }
    bool SetInt(const vq_string&, const vq_string&, const vq_string&, int) override { return true; }
    bool SetString(const vq_string&, const vq_string&, const vq_string&, const vq_string&) override {
        return true;
    }
    void GetSetEntries(const vq_string&, const vq_string&, string_array&, string_array&) override {}
    bool IsLoaded() override { return loaded; }
    bool HasSet(const vq_string&) override { return false; }
    void SetDefaultSection(const vq_string&) override {}
    vq_string ResolvePath(const vq_string& path) override { return path; }
    bool loaded = false;
};

TEST(IniSettings, ParsedOnlyOnceTheInstalledSettingsReadTheirFile) {
    EXPECT_EQ(GetIniSettings(), nullptr);
    EXPECT_FALSE(IsIniFileParsed());
    Loaded_flag_settings settings;
    SetIniSettings(&settings);
    EXPECT_EQ(GetIniSettings(), &settings);
    EXPECT_FALSE(IsIniFileParsed());
    settings.Load(vq_string("qarta_config.xml"));
    EXPECT_TRUE(IsIniFileParsed());
    SetIniSettings(nullptr);
    EXPECT_FALSE(IsIniFileParsed());
}

} // namespace
