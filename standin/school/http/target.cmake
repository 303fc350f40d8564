# HTTPS for the stand-in's HTTP server (the record service serves over TLS).
find_package(OpenSSL REQUIRED)
target_link_libraries(school_standin PRIVATE OpenSSL::SSL OpenSSL::Crypto)
