/*
 * Signs a user id with HMAC-SHA256 into text of the form v1.<issuedMs>.<expiry seconds>.<hex MAC>.
 * Verify splits that text, recomputes the MAC, then checks expiry and revocation. Revoke records a
 * per-user cutoff time under mutex_, and both Make and Verify consult it.
 */
#include "UserSigner.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace classroom {

namespace {

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Keeps empty parts: "a..b" gives "a", "", "b", and a text without the separator gives one part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Accepts only 1 to 19 ASCII digits, so signs, spaces and empty fields are rejected before strtoll
// sees them.
bool ToInt64(const std::string& text, std::int64_t& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

UserSigner::UserSigner()
{
    if (sodium_init() < 0)
        std::abort();  // no random source: a signer without a key must not exist
    // Each object makes a fresh key, so signatures from another instance or an earlier run never
    // verify.
    crypto_auth_hmacsha256_keygen(key_);
}

UserSigner::~UserSigner()
{
    sodium_memzero(key_, sizeof key_);
}

std::string UserSigner::Mac(const std::string& userId, std::int64_t issuedMs, std::int64_t expiry) const
{
    // The fields are joined by newlines, so the MAC covers the issue time and expiry as well as
    // the user.
    const std::string message = userId + '\n' + std::to_string(issuedMs) + '\n' + std::to_string(expiry);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key_);
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

std::string UserSigner::Make(const std::string& userId, std::int64_t validSeconds) const
{
    std::int64_t issuedMs = NowMs();
    {
        // A signature made right after a revocation must not fall under it.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto revoked = revokedUntilMs_.find(userId);
        // Example: revoked at 5000 ms with now also 5000 ms gives issuedMs 5001, which passes
        // Verify's issuedMs <= cutoff test.
        if (revoked != revokedUntilMs_.end() && issuedMs <= revoked->second)
            issuedMs = revoked->second + 1;
    }
    // Example: issuedMs 5500 and validSeconds 60 give expiry 5 + 60 = 65 seconds.
    const std::int64_t expiry = issuedMs / 1000 + validSeconds;
    return "v1." + std::to_string(issuedMs) + '.' + std::to_string(expiry) + '.' + Mac(userId, issuedMs, expiry);
}

UserSigner::Check UserSigner::Verify(const std::string& userId, const std::string& sig) const
{
    const std::vector<std::string> parts = Split(sig, '.');
    std::int64_t issuedMs = 0;
    std::int64_t expiry = 0;
    if (parts.size() != 4 || parts[0] != "v1" || !ToInt64(parts[1], issuedMs) || !ToInt64(parts[2], expiry))
        return Check::Invalid;
    const std::string expected = Mac(userId, issuedMs, expiry);
    // The length check comes first because sodium_memcmp compares a fixed count in constant time.
    if (parts[3].size() != expected.size() || sodium_memcmp(parts[3].data(), expected.data(), expected.size()) != 0)
        return Check::Invalid;
    if (expiry <= NowMs() / 1000)
        return Check::Expired;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto revoked = revokedUntilMs_.find(userId);
    // A revoked signature reports Expired, not Invalid, so callers treat it like one that has
    // lapsed.
    if (revoked != revokedUntilMs_.end() && issuedMs <= revoked->second)
        return Check::Expired;
    return Check::Valid;
}

void UserSigner::Revoke(const std::string& userId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    revokedUntilMs_[userId] = NowMs();
}

}  // namespace classroom
