#include "vqcore/vq_exception.h"

#include <utility>

vq_exception::vq_exception(int code, std::string text) : m_nCode(code), m_strText(std::move(text)) {}

const char* vq_exception::what() const noexcept {
    return m_strText.c_str();
}

variant_error::variant_error(int code, std::string text) : vq_exception(code, std::move(text)) {}
