// What the cross-reference browser and completion list: the script modules of the repositories, the
// routines a routine calls and is called by, the data it reads and writes, and the members a name
// path leads to, for kernel types and script types alike.
#pragma once

#include <string>
#include <vector>

class qType;

namespace kernel::script {
class Script_namespace;
class Script_type;
class Symbol_index;
} // namespace kernel::script

// Compiles every script module the loaded repositories hold (items of "s_Module": Name, Source) into
// the namespace. Answers how many went in; a module that does not compile is left out and reported.
int load_repository_modules(kernel::script::Script_namespace& ns, std::vector<std::string>* errors = nullptr);

// Prefix match that folds the letters A-Z only, as names are matched in lists.
bool element_matches_prefix(const std::string& element, const std::string& prefix);

class Browse_info {
public:
    // A snapshot of the namespace as it stands: later builds do not change it.
    explicit Browse_info(const kernel::script::Script_namespace& ns);
    ~Browse_info();
    Browse_info(const Browse_info&) = delete;
    Browse_info& operator=(const Browse_info&) = delete;

    std::vector<std::string> routines() const;
    // Each name once, sorted.
    std::vector<std::string> calls(const std::string& routine) const;
    std::vector<std::string> callers(const std::string& routine) const;
    // The routine a caret stands in: "Name" or "Type::Name"; empty outside every routine.
    std::string routine_at(int module, int line) const;

    // Members of a kernel type whose names start with the prefix, sorted; collections' elements give
    // the members of their element type through member_type().
    static std::vector<std::string> completion(const qType& type, const std::string& prefix);
    static std::vector<std::string> completion(const kernel::script::Script_type& type,
                                               const std::string& prefix, bool collection = false);
    // The kernel type a dotted path leads to from `root` ("Activities" of a project gives Activity);
    // null when a step is no collection or names nothing.
    static const qType* path_type(const qType& root, const std::string& path);

    // Data impact: what a routine reads (1), writes (3) and calls (5), with the called routines' impact
    // below them, each routine expanded once.
    struct Impact {
        int kind = 0;
        std::string name;
        std::vector<Impact> below;
    };
    Impact data_impact(const std::string& routine, int max_depth = 8) const;
    // Depth of the call tree under a routine; a routine calling itself counts 2.
    int call_depth(const std::string& routine) const;
    // Weight of a routine: depth, fan-out and the data it touches.
    int weight(const std::string& routine) const;
    static int weight_icon(int weight);

private:
    void impact_of(const std::string& routine, Impact& into, int depth, std::vector<std::string>& open) const;
    int depth_of(const std::string& routine, std::vector<std::string>& open) const;

    kernel::script::Symbol_index* m_pIndex;
};
