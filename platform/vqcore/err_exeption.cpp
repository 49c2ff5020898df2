#include "vqcore/err_exeption.h"

#include "vqcore/vq_exception.h"

#include <utility>

namespace {
// The lookup runs under the lock, so an owner that takes its source back waits for a reader to finish.
std::mutex err_source_lock;
const Err_descr_source* err_source = nullptr;
} // namespace

void Word_dictionary::SetText(long id, std::string text) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (text.empty())
        m_words.erase(id);
    else
        m_words[id] = std::move(text);
}

bool Word_dictionary::GetErrDescription(long id, std::string& text) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_words.find(id);
    if (it == m_words.end())
        return false;
    text = it->second;
    return true;
}

std::size_t Word_dictionary::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_words.size();
}

void Word_dictionary::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_words.clear();
}

void err_exeption::SetErrDescrSource(const Err_descr_source* source) {
    std::lock_guard<std::mutex> lock(err_source_lock);
    err_source = source;
}

void err_exeption::ResetErrDescrSource(const Err_descr_source* source) {
    std::lock_guard<std::mutex> lock(err_source_lock);
    if (err_source == source)
        err_source = nullptr;
}

const Err_descr_source* err_exeption::GetErrDescrSource() {
    std::lock_guard<std::mutex> lock(err_source_lock);
    return err_source;
}

bool err_exeption::FindDescription(long code, std::string& text) {
    std::lock_guard<std::mutex> lock(err_source_lock);
    std::string found;
    if (!err_source || !err_source->GetErrDescription(code, found) || found.empty())
        return false;
    text = std::move(found);
    return true;
}

std::string err_exeption::GetDescription(const vq_exception& error) {
    std::string text;
    if (FindDescription(error.code(), text))
        return text;
    return error.what();
}
