#pragma once

#include <exception>
#include <string>

// Errors raised by the core value types. Every error carries a number, and a text in the form
// "Class::operation - message".
class vq_exception : public std::exception {
public:
    vq_exception(int code, std::string text);
    int code() const noexcept { return m_nCode; }
    const char* what() const noexcept override;

private:
    int m_nCode;
    std::string m_strText;
};

// Raised through variant::_Throw: 50 for a type that has no rule, 52 for a division by zero.
class variant_error : public vq_exception {
public:
    enum : int { type_mismatch = 50, division_by_zero = 52 };
    variant_error(int code, std::string text);
};
