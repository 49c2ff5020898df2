#pragma once

#include "vqcore/vq_string.h"

class string_array;

// The settings interface of the environment configuration; the application supplies the one
// implementation and makes it the process-wide one with SetIniSettings. An empty section name
// means the default section.
class CAbstractIniSettings {
public:
    CAbstractIniSettings() = default;
    virtual ~CAbstractIniSettings() = default;
    CAbstractIniSettings(const CAbstractIniSettings&) = delete;
    CAbstractIniSettings& operator=(const CAbstractIniSettings&) = delete;

    virtual void Init(const vq_string& executable_path) = 0;
    virtual bool Load(const vq_string& path) = 0;
    virtual bool GetInt(const vq_string& section, const vq_string& key, int& value) = 0;
    virtual bool GetString(const vq_string& section, const vq_string& key, vq_string& value) = 0;
    virtual bool SetInt(const vq_string& section, const vq_string& set, const vq_string& key, int value) = 0;
    virtual bool SetString(const vq_string& section, const vq_string& set, const vq_string& key,
                           const vq_string& value) = 0;
    virtual void GetSetEntries(const vq_string& section, const vq_string& set, string_array& keys,
                               string_array& values) = 0;
    virtual bool IsLoaded() = 0;
    virtual bool HasSet(const vq_string& set) = 0;
    virtual void SetDefaultSection(const vq_string& section) = 0;
    virtual vq_string ResolvePath(const vq_string& path) = 0;
};

// The process-wide settings object (not owned here); null until the application sets one.
void SetIniSettings(CAbstractIniSettings* settings);
CAbstractIniSettings* GetIniSettings();
// True once the environment file was read.
bool IsIniFileParsed();

// The global configuration record.
struct Qarta_config {
    vq_string repositories_path;
};

extern Qarta_config qarta_config;
