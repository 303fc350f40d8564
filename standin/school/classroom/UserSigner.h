#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace classroom {

// Makes and checks the user signatures of the classroom service: an HMAC-SHA256
// over the user id, issue time and expiry with a random key made at construction.
// The key never leaves the object. Thread-safe.
class UserSigner {
public:
    enum class Check { Valid, Expired, Invalid };

    UserSigner();
    ~UserSigner();

    UserSigner(const UserSigner&) = delete;
    UserSigner& operator=(const UserSigner&) = delete;

    // A signature for userId valid for validSeconds from now.
    std::string Make(const std::string& userId, std::int64_t validSeconds) const;

    // Whether sig is a signature of this signer for userId that has neither expired
    // nor been revoked.
    Check Verify(const std::string& userId, const std::string& sig) const;

    // Every signature of userId issued until now counts as expired from now on.
    void Revoke(const std::string& userId);

private:
    std::string Mac(const std::string& userId, std::int64_t issuedMs, std::int64_t expiry) const;

    unsigned char key_[32];
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> revokedUntilMs_;
};

}  // namespace classroom
