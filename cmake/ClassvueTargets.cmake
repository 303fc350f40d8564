# Shared build settings and helpers for every Classvue target.

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

set(CLASSVUE_WARNINGS -Wall -Wextra)
# Warnings are errors in the GCC builds (normal and sanitizer); the clang fuzz build
# shows its own extra warnings without failing on them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CLASSVUE_WARNINGS -Werror)
endif()

if(CLASSVUE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds (clang only): every target gets libFuzzer's coverage hooks and the
# sanitizers; the fuzz targets themselves link libFuzzer's main.
if(CLASSVUE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CLASSVUE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(classvue_fuzzers)
endif()

# classvue_target_defaults(<target>): warnings for our own code.
function(classvue_target_defaults target)
  target_compile_options(${target} PRIVATE ${CLASSVUE_WARNINGS})
endfunction()

# classvue_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s] [LABELS ...])
# One Qt Test executable registered with ctest. GUI tests run in an X server of
# their own (scripts/with-xvfb.sh); the others use the offscreen platform.
function(classvue_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  classvue_target_defaults(${name})
  if(T_GUI)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env "QTWEBENGINE_DISABLE_SANDBOX=1" "CLASSVUE_TEST=1"
          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(NOT T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(CLASSVUE_SANITIZE)
    # The sanitizer runtime intercepts dlopen, so a library loaded by soname is
    # looked up along the runtime's search path instead of the program's RUNPATH.
    list(APPEND env "LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/bin")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" LABELS "${T_LABELS}")
endfunction()

# classvue_add_test_subfolders(): adds every sub-folder of the current test folder
# that has a CMakeLists.txt, so each behaviour group keeps its own file.
function(classvue_add_test_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# classvue_autogen_tracks_sources(<target> <sources...>): for targets whose sources
# come from a folder glob. When the list changes, the moc step must run again, but
# its own stamp does not see new headers; a file holding the list, rewritten only
# when the list changes, makes the step depend on it.
function(classvue_autogen_tracks_sources target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${ARGN}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()

# classvue_add_fuzzer(<name> SOURCES ... [LIBS ...])
# One libFuzzer target, built only in fuzz builds (scripts/fuzz.sh). Its seed
# corpus is the folder corpus/<name>/ beside the CMakeLists.txt that adds it;
# scripts/fuzz.sh runs every target in classvue_fuzzers on a copy of it.
function(classvue_add_fuzzer name)
  if(NOT CLASSVUE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  classvue_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\n")
  add_dependencies(classvue_fuzzers ${name})
endfunction()
