#include "vqkernel/database/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kernel::database {

namespace {

constexpr std::size_t salt_size = 16;
constexpr std::size_t hash_size = 32;
// Bounds for a count read back from a database: a forged huge count must not stall a login.
constexpr std::int64_t min_iterations = 1000;
constexpr std::int64_t max_iterations = 10000000;

bool derive(const std::string& password, const std::vector<std::uint8_t>& salt, std::int64_t iterations,
            std::vector<std::uint8_t>& out) {
    out.assign(hash_size, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(out.size()), out.data()) == 1;
}

} // namespace

bool make_password_hash(const std::string& password, Password_hash& out, std::int64_t iterations) {
    if (iterations < min_iterations || iterations > max_iterations)
        return false;
    out.salt.assign(salt_size, 0);
    if (RAND_bytes(out.salt.data(), static_cast<int>(out.salt.size())) != 1)
        return false;
    out.iterations = iterations;
    return derive(password, out.salt, iterations, out.hash);
}

bool password_matches(const std::string& password, const Password_hash& stored) {
    if (stored.iterations < min_iterations || stored.iterations > max_iterations || stored.salt.empty() ||
        stored.hash.size() != hash_size)
        return false;
    std::vector<std::uint8_t> computed;
    if (!derive(password, stored.salt, stored.iterations, computed))
        return false;
    const bool same = CRYPTO_memcmp(computed.data(), stored.hash.data(), hash_size) == 0;
    OPENSSL_cleanse(computed.data(), computed.size());
    return same;
}

} // namespace kernel::database
