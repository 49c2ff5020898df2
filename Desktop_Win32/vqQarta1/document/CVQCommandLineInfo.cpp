#include "document/CVQCommandLineInfo.h"

#include "vqkernel/qarta_archive.h"

#include <cstring>

bool close_instead_of_conversion = false;

namespace {
bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
} // namespace

void CVQCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    const char* p = pszParam ? pszParam : "";
    if (bFlag) {
        m_nPending = pending_none;
        if (is(p, "cfg")) {
            m_bCfg = true;
            m_nPending = pending_cfg;
        } else if (is(p, "ltp")) {
            m_bLtp = true;
        } else if (is(p, "close_instead_of_conversion")) {
            close_instead_of_conversion = true;
        } else if (is(p, "b")) {
            m_bBuild = true;
            m_nPending = pending_build;
        }

        bool matched = true;
        if (is(p, "bui")) {
            m_bBuildUI = true;
            m_nPending = pending_build_ui;
        } else if (is(p, "debug")) {
            m_bDebug = true;
            m_nPending = pending_debug;
        } else if (is(p, "bc")) {
            m_bBuild = m_bBuildCompile = true;
            m_nPending = pending_build_compile;
        } else if (is(p, "bcd")) {
            m_bBuild = m_bBuildCompile = m_bBuildCompileDebug = true;
            m_nPending = pending_build_compile_debug;
        } else if (is(p, "r")) {
            m_bRelease = true;
            m_nPending = pending_release;
        } else if (is(p, "pre")) {
            m_bPre = true;
            m_nPending = pending_pre;
        } else if (is(p, "e")) {
            if (m_bEval)
                m_strMoreCodes.emplace_back();
            m_bEval = true;
            m_nPending = pending_code;
        } else if (is(p, "nolog")) {
            m_bNoLog = true;
            m_nPending = pending_nolog;
        } else if (is(p, "precompile")) {
            m_bPrecompile = true;
            m_nPending = pending_precompile;
        } else if (is(p, "s")) {
            m_bSave = true;
        } else if (is(p, "q")) {
            m_bQuit = true;
        } else if (is(p, "sa")) {
            m_bSaveAs = true;
            m_nPending = pending_save_as;
        } else if (is(p, "ef")) {
            m_bEvalFile = true;
            m_nPending = pending_eval_file;
        } else if (is(p, "reg")) {
            m_bReg = true;
            m_nPending = pending_reg;
        } else if (is(p, "nosplash")) {
            m_bNoSplash = true;
            m_nPending = pending_nosplash;
        } else if (is(p, "changedb")) {
            m_bChangeDB = true;
            m_nPending = pending_changedb;
        } else if (is(p, "changens")) {
            m_bChangeNS = true;
        } else if (is(p, "changerep")) {
            m_bChangeRep = true;
            m_nPending = pending_changerep_old;
        } else if (is(p, "upgrade")) {
            m_bUpgrade = true;
            m_nPending = pending_upgrade;
        } else if (is(p, "user")) {
            m_nPending = pending_user;
        } else if (is(p, "password")) {
            m_nPending = pending_password;
        } else if (is(p, "revive")) {
            m_bRevive = true;
            m_nPending = pending_revive;
        } else if (is(p, "rd")) {
            m_bReleaseDate = true;
            m_nPending = pending_release_date;
        } else if (is(p, "allowdbupgrade")) {
            m_bAllowDBUpgrade = true;
        } else if (is(p, "storeverindb")) {
            // The kernel reads it while the archive is set up, before any later start-up step.
            shell::detail::set_archive_startup_flag(qarta_archive::startup_keep_version, true);
        } else if (is(p, "new")) {
            m_bNew = true;
            m_nPending = pending_new;
        } else if (is(p, "writesettings")) {
            m_bWriteSettings = true;
            m_nPending = pending_writesettings;
        } else if (is(p, "scan")) {
            m_bScan = true;
        } else {
            matched = false;
        }
        if (matched) {
            ParseLast(bLast);
        } else {
            CCommandLineInfo::ParseParam(p, TRUE, bLast);
            ParseLast(FALSE);
        }
        return;
    }

    bool framework_took_it = false;
    switch (m_nPending) {
    case pending_save_as:
    case pending_release:
    case pending_precompile:
    case pending_build:
    case pending_build_compile:
    case pending_build_compile_debug:
        m_strTarget = p;
        break;
    case pending_code:
        (m_strMoreCodes.empty() ? m_strCode : m_strMoreCodes.back()) = p;
        break;
    case pending_eval_file:
        m_strEvalFile = p;
        break;
    case pending_reg:
        m_strReg = p;
        break;
    case pending_changerep_old:
        m_strChangeRepOld = p;
        break;
    case pending_changerep_new:
        m_strChangeRepNew = p;
        break;
    case pending_user:
        m_strUser = p;
        break;
    case pending_password:
        break; // consumed and forgotten
    case pending_cfg:
        m_strCfg = p;
        break;
    case pending_release_date:
        m_strReleaseDate = p;
        break;
    case pending_pre:
        m_strPreCode = p;
        break;
    default:
        // One project to an instance: the first file is this one's, the others are handed on.
        if (!m_strFileName.IsEmpty() && *p != '\0') {
            m_strMoreFiles.emplace_back(p);
            break;
        }
        CCommandLineInfo::ParseParam(p, FALSE, bLast);
        framework_took_it = true;
        break;
    }
    m_nPending = m_nPending == pending_changerep_old ? pending_changerep_new : pending_none;
    ParseLast(framework_took_it ? FALSE : bLast);
}

bool CVQCommandLineInfo::HasNoSwitches() const noexcept {
    return !(m_bEval || m_bEvalFile || m_bQuit || m_bSave || m_bSaveAs || m_bRelease || m_bReg || m_bBuild ||
             m_bBuildCompile || m_bBuildCompileDebug || m_bChangeDB || m_bPrecompile || m_bChangeRep ||
             m_bUpgrade || m_bNoLog || m_bRevive || m_bReleaseDate);
}

namespace shell::detail {

void set_archive_startup_flag(std::uint32_t bit, bool on) {
    std::uint32_t& flags = qarta_archive::instance().m_nStartupFlags;
    flags = on ? (flags | bit) : (flags & ~bit);
}

bool archive_startup_flag(std::uint32_t bit) {
    return (qarta_archive::instance().m_nStartupFlags & bit) != 0;
}

bool take_password(int& argc, char** argv) {
    if (argv == nullptr)
        return false;
    bool given = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a != nullptr && (std::strcmp(a, "-password") == 0 || std::strcmp(a, "/password") == 0)) {
            given = true;
            if (i + 1 < argc && argv[i + 1] != nullptr) {
                ++i;
                explicit_bzero(argv[i], std::strlen(argv[i]));
            }
            continue;
        }
        argv[out++] = argv[i];
    }
    for (int i = out; i < argc; ++i)
        argv[i] = nullptr;
    argc = out;
    return given;
}

std::vector<std::string> without_password(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i > 0 && (a == "-password" || a == "/password")) {
            if (i + 1 < args.size() && !mfc::detail::is_switch(args[i + 1].c_str()))
                ++i;
            continue;
        }
        out.push_back(a);
    }
    return out;
}

} // namespace shell::detail
