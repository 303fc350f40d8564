# The asynchronous HTTP client (libcurl) and the network-time client (POSIX UDP).
find_package(CURL REQUIRED)
target_include_directories(classvue_kro PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(classvue_kro
  PUBLIC Qt5::Core classvue_platform Threads::Threads
  PRIVATE CURL::libcurl)
