// Salted, slow password hashes for database logins. Passwords are only ever held long enough to be
// hashed; neither they nor the hashes are logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kernel::database {

struct Password_hash {
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
    std::int64_t iterations = 0;
};

constexpr std::int64_t default_hash_iterations = 100000;

// A fresh random salt and the PBKDF2-HMAC-SHA256 of the password. False when no random bytes could be had.
bool make_password_hash(const std::string& password, Password_hash& out,
                        std::int64_t iterations = default_hash_iterations);
// Compares in constant time; a record with an unusable iteration count never matches.
bool password_matches(const std::string& password, const Password_hash& stored);

} // namespace kernel::database
