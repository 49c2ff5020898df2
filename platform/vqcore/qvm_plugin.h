#pragma once

#include "vqcore/sync.h"

#include <cstdint>
#include <string>

// Base of every static registration object: constructing one links it into qvm_service, and the
// service activates it once at start-up (or on the next activation when it came later, with a
// plug-in library). A registration object that goes away (its library unloaded) leaves the list.
class Qvm_plugin {
public:
    Qvm_plugin() noexcept;
    virtual ~Qvm_plugin();
    Qvm_plugin(const Qvm_plugin&) = delete;
    Qvm_plugin& operator=(const Qvm_plugin&) = delete;

    virtual int activate();
    virtual void deactivate();
    virtual void shut_down();

    // m_nState: set once the service activated the object.
    enum : std::uint8_t { plugin_active = 0x01 };

    Qvm_plugin* m_pNext = nullptr;
    std::uint8_t m_nState = 0;
    std::uint8_t m_nState2 = 0;
    std::uint16_t m_nWord = 0;
};

// The plug-in registry: a singly linked list of registration objects in the order they were made.
class Qvm_service {
public:
    constexpr Qvm_service() noexcept = default;
    Qvm_service(const Qvm_service&) = delete;
    Qvm_service& operator=(const Qvm_service&) = delete;

    // Links the object at the tail (once).
    void add_plugin(Qvm_plugin* plugin, int);
    void remove_plugin(Qvm_plugin* plugin);
    // Activates, in list order, every linked object that is not active yet; answers how many.
    int activate_plugins(int);

    // Loads a plug-in library, which runs its registration objects. A bare file name is looked up
    // in the program's folder. Answers false (see last_error) when the library cannot be loaded.
    bool load_plugin_library(const std::string& file_name);
    std::string last_error() const;
    // A library loaded when something first needs it rather than at start-up. A registry asked for a
    // creator it does not hold calls need_plugins(), which loads the next library deferred (in the order
    // given, each once), activates what it registered and answers true; the registry then looks again,
    // and asks for the next library while the creator is still missing. False when none is left. A
    // library that cannot be loaded is reported on stderr and passed over.
    void defer_plugin_library(const std::string& file_name);
    bool need_plugins();
    // How many deferred libraries wait for a first need.
    int deferred_plugin_count() const;
    // The folder of the running program, ending with '/'.
    static std::string program_folder();
    // The folder of the program's data (repositories, templates, help, default settings), ending with
    // '/'. In a build the data stands beside the program; an installed program under <prefix>/lib/<name>/
    // or <prefix>/bin/ finds it in <prefix>/share/<name>/, <name> being the program's file name in lower
    // case. The same tree thus runs from any prefix and from the build folder.
    static std::string data_folder();
    // The data folder of a program in `folder` (ending with '/') whose file is named `program_name`.
    static std::string data_folder_of(const std::string& folder, const std::string& program_name);

    Qvm_plugin* first() const noexcept { return m_pHead; }
    int plugin_count() const noexcept;

    // First state byte: non-zero once the plug-ins were activated. Second: bit 0 set when objects
    // were added, bit 4 when one was added after an activation.
    std::uint8_t m_nState1 = 0;
    std::uint8_t m_nState2 = 0;

private:
    Qvm_plugin* m_pHead = nullptr;
    Qvm_plugin* m_pTail = nullptr;
    mutable Spin_lock m_lock;
};

extern Qvm_service qvm_service;
