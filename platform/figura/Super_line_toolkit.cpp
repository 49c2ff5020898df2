#include "figura/Super_line_toolkit.h"

#include "figura/CSuperLineInfo.h"
#include "figura/CZadIvoruDoc.h"
#include "qvm_os/qvm_tss.h"
#include "vqcore/lex_auto.h"
#include "vqkernel/qThread.h"

#include <cstdlib>

bool Super_line_toolkit::parse_parts(const std::string& text, Super_line_parts& parts) {
    namespace lex = vqcore::lex;
    Lex_auto lexer(text);
    long found[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        int code = lexer.lexem();
        bool negative = false;
        if (code == lex::op_minus) {
            negative = true;
            code = lexer.lexem();
        }
        if (code != lex::dec_integer)
            return false;
        const long n = std::strtol(std::string(lexer.lexem_string()).c_str(), nullptr, 10);
        found[i] = negative ? -n : n;
        // One separator between the numbers, nothing after the last.
        code = lexer.lexem();
        if (i < 2 ? (code == lex::end_of_text || code == lex::dec_integer || code == lex::op_minus)
                  : code != lex::end_of_text)
            return false;
    }
    parts = {found[0], found[1], found[2]};
    return true;
}

void UpdateSuperLine(CSuperLineInfo& info, const Super_line_parts& parts, const CZadIvoruDoc* document) {
    const auto known = [&](long id) {
        return document != nullptr && document->GetSuperLinePartById(id) != nullptr;
    };
    info.SetParts(parts.start, parts.line, parts.end, known(parts.start), known(parts.line),
                  known(parts.end));
}

CZadIvoruDoc* Super_line_toolkit::thread_document() {
    // The thread's script-machine record is made on first use; its kernel thread holds the document.
    const Qarta_data_record* record = qarta_data.get();
    auto* thread = record ? static_cast<qThread*>(record->kernel_thread) : nullptr;
    if (thread == nullptr)
        thread = Qarta_server::get_current_calling_thread();
    return thread ? dynamic_cast<CZadIvoruDoc*>(thread->m_pDocument) : nullptr;
}
