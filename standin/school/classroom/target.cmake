# The classroom service behind the instant-messaging and audio/video stand-ins.
find_package(jsoncpp REQUIRED)
pkg_check_modules(SCHOOL_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_include_directories(school_standin PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(school_standin PUBLIC JsonCpp::JsonCpp PRIVATE classroom_wire nuvix_keys PkgConfig::SCHOOL_SODIUM)
