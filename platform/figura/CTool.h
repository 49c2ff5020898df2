// Bases of what the graphics manager keeps by number: mouse tools, trackers, custom tools and the
// collection tools of charts. The behaviour of each family grows in its own classes; here lives what
// the manager and its registries rely on.
#pragma once

#include <cstdint>

// Above 0 while a tool runs its own message loop; deferred document work waits meanwhile.
extern long tool_message_loop_semaphore;

// A mouse tool, known by its id. The graphics manager owns the tools it holds.
class CTool {
public:
    explicit CTool(long nToolId = 0, long nTemplate = 0) noexcept
        : m_nToolId(nToolId), m_nTemplate(nTemplate) {}
    virtual ~CTool();
    CTool(const CTool&) = default;
    CTool& operator=(const CTool&) = default;

    // Destroys a tool made by new.
    virtual void Delete();
    virtual void Reset() {}
    virtual void OnSelect() {}
    virtual void OnUnselect() {}

    long GetToolId() const noexcept { return m_nToolId; }
    long GetTemplate() const noexcept { return m_nTemplate; }
    void SetTemplate(long nTemplate) noexcept { m_nTemplate = nTemplate; }
    std::uint32_t GetToolFlags() const noexcept { return m_nToolFlags; }
    void SetToolFlags(std::uint32_t nFlags) noexcept { m_nToolFlags = nFlags; }
    void SetSelectingUpdateFlag(long nFlag) noexcept { m_nSelectingUpdateFlag = nFlag; }
    long GetSelectingUpdateFlag() const noexcept { return m_nSelectingUpdateFlag; }
    // Where the tool's messages come from (253: a page designer's area).
    void SetMessageSource(long nSource) noexcept { m_nMessageSource = nSource; }
    long GetMessageSource() const noexcept { return m_nMessageSource; }
    std::uint32_t GetActivationFlags() const noexcept { return m_nActivationFlags; }
    void SetActivationFlags(std::uint32_t nFlags) noexcept { m_nActivationFlags = nFlags; }
    bool can_activate(std::uint32_t nMask) const noexcept { return (m_nActivationFlags & nMask) != 0; }

protected:
    long m_nToolId;
    long m_nTemplate;
    // Bit 0 set by default: a tool that may be used plainly, without a bound item.
    std::uint32_t m_nToolFlags = 1;
    std::uint32_t m_nActivationFlags = 0xFFFFFFFFu;
    long m_nSelectingUpdateFlag = 0;
    long m_nMessageSource = 0;
};

// Follows the selected shape with handles; one shared instance per tracker kind.
class CTracker {
public:
    explicit CTracker(long nKind = 0) noexcept : m_nKind(nKind) {}
    virtual ~CTracker();
    CTracker(const CTracker&) = default;
    CTracker& operator=(const CTracker&) = default;

    virtual void Delete();
    long GetTrackerKind() const noexcept { return m_nKind; }

protected:
    long m_nKind;
};

// A service the program plugs into the library under a number (selectors, the printer commander,
// the task arranger, ...). Each id has one instance, made on first request and owned by the manager.
class Custom_tool {
public:
    Custom_tool() = default;
    virtual ~Custom_tool();
    Custom_tool(const Custom_tool&) = default;
    Custom_tool& operator=(const Custom_tool&) = default;
};

// What a chart's draw area gets its shapes through. A new one per chart area; its owner frees it.
class Shapes_collection_tool {
public:
    Shapes_collection_tool() = default;
    virtual ~Shapes_collection_tool();
    Shapes_collection_tool(const Shapes_collection_tool&) = default;
    Shapes_collection_tool& operator=(const Shapes_collection_tool&) = default;
};
