#include "vqkernel/database/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <dlfcn.h>

namespace kernel::database {

namespace {

// The crypto library is loaded on the first login, not at start-up: it is the largest library the
// program would otherwise map and relocate before its window shows, for something few sessions use.
struct Crypto {
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&RAND_bytes) rand_bytes = nullptr;
    decltype(&CRYPTO_memcmp) same_bytes = nullptr;
    decltype(&OPENSSL_cleanse) cleanse = nullptr;
    bool ready = false;
};

#define VQ_STR2(x) #x
#define VQ_STR(x) VQ_STR2(x)
#if OPENSSL_VERSION_MAJOR >= 3
constexpr const char* crypto_library = "libcrypto.so." VQ_STR(OPENSSL_VERSION_MAJOR);
#else
constexpr const char* crypto_library = "libcrypto.so.1.1";
#endif

template <typename Fn> void take(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
}

const Crypto& crypto() {
    static const Crypto c = [] {
        Crypto r;
        void* lib = dlopen(crypto_library, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return r;
        take(lib, "PKCS5_PBKDF2_HMAC", r.pbkdf2);
        take(lib, "EVP_sha256", r.sha256);
        take(lib, "RAND_bytes", r.rand_bytes);
        take(lib, "CRYPTO_memcmp", r.same_bytes);
        take(lib, "OPENSSL_cleanse", r.cleanse);
        r.ready = r.pbkdf2 && r.sha256 && r.rand_bytes && r.same_bytes && r.cleanse;
        return r;
    }();
    return c;
}

constexpr std::size_t salt_size = 16;
constexpr std::size_t hash_size = 32;
// Bounds for a count read back from a database: a forged huge count must not stall a login.
constexpr std::int64_t min_iterations = 1000;
constexpr std::int64_t max_iterations = 10000000;

bool derive(const std::string& password, const std::vector<std::uint8_t>& salt, std::int64_t iterations,
            std::vector<std::uint8_t>& out) {
    const Crypto& c = crypto();
    out.assign(hash_size, 0);
    return c.ready && c.pbkdf2(password.data(), static_cast<int>(password.size()), salt.data(),
                               static_cast<int>(salt.size()), static_cast<int>(iterations), c.sha256(),
                               static_cast<int>(out.size()), out.data()) == 1;
}

} // namespace

bool make_password_hash(const std::string& password, Password_hash& out, std::int64_t iterations) {
    if (iterations < min_iterations || iterations > max_iterations)
        return false;
    const Crypto& c = crypto();
    if (!c.ready)
        return false;
    out.salt.assign(salt_size, 0);
    if (c.rand_bytes(out.salt.data(), static_cast<int>(out.salt.size())) != 1)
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
    const Crypto& c = crypto();
    const bool same = c.same_bytes(computed.data(), stored.hash.data(), hash_size) == 0;
    c.cleanse(computed.data(), computed.size());
    return same;
}

} // namespace kernel::database
