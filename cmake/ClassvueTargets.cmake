# Shared build settings and helpers for every Classvue target.

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Test)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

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
# One Qt Test executable registered with ctest (classvue_register_test).
function(classvue_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  classvue_target_defaults(${name})
  # One limit for the tests' waits for events (tests/support/WaitLimit.h).
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/WaitLimit.h)
  set(gui "")
  if(T_GUI)
    set(gui GUI)
  endif()
  classvue_register_test(${name} ${gui} TIMEOUT "${T_TIMEOUT}" LABELS ${T_LABELS} COMMAND $<TARGET_FILE:${name}>)
endfunction()

# classvue_register_test(<name> [GUI] [TIMEOUT s] [LABELS ...] COMMAND ...)
# A test command registered with ctest. Every test runs through
# scripts/run-test.py: on a session bus of its own, GUI tests in an X server of
# their own too (the others on the offscreen platform), and nothing it starts may
# outlive it.
function(classvue_register_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "LABELS;COMMAND" ${ARGN})
  # ctest's limit is for a test that hangs: the same in every build, and far above
  # what the sanitizer build (two to three times slower) needs on a loaded machine.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 240)
  endif()
  # The runner prints a hung test's stacks and ends it some time before ctest's
  # limit would (when: hang_limit in the runner).
  set(runner ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/run-test.py --timeout ${T_TIMEOUT})
  if(T_GUI)
    list(APPEND runner --x11)
  endif()
  add_test(NAME ${name} COMMAND ${runner} -- ${T_COMMAND})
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

# classvue_write_target_table(<file>): one line per target of the tree, for
# scripts/check-layers.py: the target's name, its folder, the files of its source
# list, the folders it exports and the targets it links, as
#   target <name> <type> <source folder>
#   source <file>          (absolute)
#   export <folder>        (INTERFACE_INCLUDE_DIRECTORIES)
#   link <name>            (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES)
#   partof <name>          (CLASSVUE_PART_OF: a piece built apart from the target
#                          it belongs to, which sees that target's own headers)
# Called once, at the end of the top-level CMakeLists.txt.
function(classvue_write_target_table file)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(lines "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(source_dir ${target} SOURCE_DIR)
      string(APPEND lines "target ${target} ${type} ${source_dir}\n")
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(source AND NOT source MATCHES "^\\$<")
          get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
          string(APPEND lines "source ${source}\n")
        endif()
      endforeach()
      get_target_property(exports ${target} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(folder IN LISTS exports)
        if(folder)
          string(APPEND lines "export ${folder}\n")
        endif()
      endforeach()
      get_target_property(part_of ${target} CLASSVUE_PART_OF)
      if(part_of)
        string(APPEND lines "partof ${part_of}\n")
      endif()
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        if(link AND TARGET ${link})
          string(APPEND lines "link ${link}\n")
        endif()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
