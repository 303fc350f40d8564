# classvue_kro, manager part: the classroom manager, its listener interfaces and
# the callback relays. Public headers: KROManager.h (with KROTypes.h and
# KROListeners.h) and the relays.
find_package(jsoncpp REQUIRED)
pkg_check_modules(KRO_MANAGER_GLOG REQUIRED IMPORTED_TARGET libglog)
target_include_directories(classvue_kro PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/manager)
target_link_libraries(classvue_kro
  PUBLIC nuvix classvue_av Slatrix classvue_platform Qt5::Core
  PRIVATE classvue_common JsonCpp::JsonCpp PkgConfig::KRO_MANAGER_GLOG)
