# Shared settings, packages and helpers for every target of the suite.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The controls hide the toolkit's SetValue(wxString) and its kin with
  # typed setters on purpose (GCC's -Wall does not report hiding), and
  # the value types' tests assign an object to itself on purpose.
  add_compile_options(-Wno-overloaded-virtual -Wno-self-assign-overloaded)
endif()
if(QEL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every source is included into one file, so GCC takes a
  # source's anonymous-namespace types for a header's and warns about them.
  add_compile_options(-Wno-subobject-linkage)
endif()
if(QEL_WERROR)
  add_compile_options(-Werror)
endif()
# __FILE__ (test failures, assertions) names a source relative to the
# checkout: a batch includes its sources by absolute path, and a path in an
# object keeps every other clone of the tree from reusing it from the cache.
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

if(QEL_SANITIZE)
  # The sanitizers' instrumentation leaves GCC's flow analysis unsure of
  # values the standard library sets (std::regex's states, for one): its
  # "may be used uninitialized" reports are false there, and a real one is
  # caught by the other builds and by the sanitizers themselves.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_definitions(QEL_SANITIZED=1)
endif()
if(QEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QEL_TSAN=1)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

if(QEL_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(${CMAKE_CURRENT_LIST_DIR}/TestShards.cmake)
endif()
if(QEL_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
endif()

# Every package the suite needs: a missing one stops configuration with its
# name (scripts/deps installs them all).
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv html aui xml)
# The rich-text control is linked only by the windows that show one.
find_library(QEL_WX_RICHTEXT_LIBRARY NAMES wx_gtk3u_richtext-3.2 wx_gtk3u_richtext REQUIRED)
# qel::wx carries wxWidgets' include folders, definitions, flags and
# libraries to the targets that link it, and to no others.
if(wxWidgets_FOUND AND NOT TARGET qel_wx)
  add_library(qel_wx INTERFACE)
  target_include_directories(qel_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qel_wx INTERFACE ${wxWidgets_DEFINITIONS}
                             $<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>)
  separate_arguments(_qel_wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
  target_compile_options(qel_wx INTERFACE ${_qel_wx_flags})
  target_link_libraries(qel_wx INTERFACE ${wxWidgets_LIBRARIES})
  add_library(qel::wx ALIAS qel_wx)
endif()

# Test code is compiled without optimisation in the sanitizer build, and
# with AddressSanitizer only: the undefined-behaviour checks cost a test
# batch more than a third of its compile time and would find faults in the
# tests' own code only. The code under test, in the libraries, keeps the
# build's level and both sanitizers.
function(qel_test_code_options target)
  if(QEL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
endfunction()

# Window code is compiled without optimisation in the sanitizer build, with
# both sanitizers: its tests wait on the toolkit, on timers and on servers,
# not on it, and a window library compiles in well under half the time. The
# models the windows show live in plain libraries and keep the build's level.
function(qel_window_code_options target)
  if(QEL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Shared precompiled headers: each is built once and used by every target
# of its kind (a header precompiled per target costs as much as it saves in
# a target of one or two batches). A kind is what the compiler requires to
# match: position-independent code for libraries or executables, the
# optimisation of libraries, window libraries or test code, and the headers.
# qel_shared_pch(<name> LIBRARY|PROGRAM|TEST <header>... [LIBS <target>...])
function(qel_shared_pch name kind)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  if(NOT kind STREQUAL "LIBRARY")
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
  if(kind STREQUAL "TEST")
    qel_test_code_options(${name})
  endif()
  if(P_LIBS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
  endif()
  target_precompile_headers(${name} PRIVATE ${P_UNPARSED_ARGUMENTS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang stamps a precompiled header with its build time unless told not
    # to, and the compiler cache cannot reuse objects made with a stamped one.
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

if(TARGET qel_wx)
  qel_shared_pch(qel_pch_wx_library LIBRARY <wx/wx.h> LIBS qel::wx)
  qel_window_code_options(qel_pch_wx_library)
  qel_shared_pch(qel_pch_wx_program PROGRAM <wx/wx.h> LIBS qel::wx)
endif()
if(QEL_BUILD_TESTS)
  set(_qel_test_headers <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory> <functional>)
  qel_shared_pch(qel_pch_test TEST ${_qel_test_headers} LIBS GTest::gtest GTest::gmock)
  if(TARGET qel_wx)
    qel_shared_pch(qel_pch_wx_test TEST <wx/wx.h> ${_qel_test_headers} LIBS qel::wx GTest::gtest GTest::gmock)
  endif()
endif()

# qel_wx_target(<target>): links wxWidgets and uses its precompiled headers.
# A window library is compiled as window code (qel_window_code_options).
function(qel_wx_target target)
  target_link_libraries(${target} PUBLIC qel::wx)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM qel_pch_wx_program)
  else()
    qel_window_code_options(${target})
    target_precompile_headers(${target} REUSE_FROM qel_pch_wx_library)
  endif()
endfunction()
find_package(Boost 1.74 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto)
find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h)
if(NOT MBEDCRYPTO_LIBRARY OR NOT MBEDTLS_INCLUDE_DIR)
  message(FATAL_ERROR "mbedcrypto (Debian package libmbedtls-dev) was not found")
endif()
if(NOT TARGET qel_mbedcrypto)
  add_library(qel_mbedcrypto INTERFACE)
  target_link_libraries(qel_mbedcrypto INTERFACE ${MBEDCRYPTO_LIBRARY})
  target_include_directories(qel_mbedcrypto INTERFACE ${MBEDTLS_INCLUDE_DIR})
endif()
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
# The GUI loop watches descriptors in the toolkit's own loop (wxGTK runs on GLib).
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

# Adds the named sub-folders that hold a CMakeLists.txt.
macro(qel_add_subdirs)
  foreach(_d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()

# qel_gtest(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s] [LABELS ...]
#           [WORKING_DIRECTORY dir] [INCLUDES dir...] [DEFINITIONS def...]
#           [DEPENDS target...])
# Builds a GoogleTest program and registers its cases with CTest. They run
# in the folder of the calling CMakeLists.txt unless WORKING_DIRECTORY names
# another (a component's tests/CMakeLists.txt passes the component folder
# when its tests open files relative to it). INCLUDES and DEFINITIONS are the
# program's own include folders and compile definitions; DEPENDS names
# programs it starts (built before it).
# GUI tests need a display; scripts/test runs CTest under Xvfb. They save
# their screenshots in QEL_SCREENSHOT_DIR (screenshots/ in the build tree).
function(qel_gtest name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "TIMEOUT;WORKING_DIRECTORY"
                        "SOURCES;LIBS;LABELS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_executable(${name} ${T_SOURCES})
  qel_test_code_options(${name})
  if(T_GUI AND TARGET qel_wx)
    target_link_libraries(${name} PRIVATE qel::wx)
    target_precompile_headers(${name} REUSE_FROM qel_pch_wx_test)
  else()
    target_precompile_headers(${name} REUSE_FROM qel_pch_test)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(T_INCLUDES)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
  endif()
  if(T_GUI)
    list(PREPEND T_DEFINITIONS QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  endif()
  # Paths in the definitions are made relative to the folder the cases run
  # in: the program's objects are then the same in every clone of the tree,
  # and a compiler cache filled from one checkout serves another.
  set(_definitions)
  foreach(_d IN LISTS T_DEFINITIONS)
    if(_d MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=\"(/[^\"]*)\"$")
      set(_macro ${CMAKE_MATCH_1})
      set(_path ${CMAKE_MATCH_2})
      file(RELATIVE_PATH _rel "${T_WORKING_DIRECTORY}" "${_path}")
      if(_rel STREQUAL "")
        set(_rel ".")
      endif()
      if(_path MATCHES "/$" AND NOT _rel MATCHES "/$")
        string(APPEND _rel "/")
      endif()
      set(_d "${_macro}=\"${_rel}\"")
    endif()
    list(APPEND _definitions "${_d}")
  endforeach()
  set(T_DEFINITIONS ${_definitions})
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_labels ${T_LABELS})
  if(T_GUI)
    list(APPEND _labels gui)
  endif()
  # A program runs its cases in one process (or in a few shards of them,
  # from cmake/TestShards.cmake): a process start under the sanitizers, and a
  # display connection for window tests, is paid once per shard, not once per
  # case. A failing shard's output names the case that failed ("[  FAILED  ]")
  # or, for a crash, the case it ran last ("[ RUN      ]").
  set(_shards 1)
  if(DEFINED QEL_TEST_SHARDS_${name})
    set(_shards ${QEL_TEST_SHARDS_${name}})
  endif()
  # A shard is timed as a whole: the slowest case's limit times the cases a
  # shard may hold would be no limit at all, so it is the case limit, at
  # least five minutes.
  set(_timeout ${T_TIMEOUT})
  if(_timeout LESS 300)
    set(_timeout 300)
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    if(_shards EQUAL 1)
      set(_test ${name})
    else()
      set(_test ${name}/${_i})
    endif()
    add_test(NAME ${_test} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set(_environment "QEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    if(_shards GREATER 1)
      list(APPEND _environment GTEST_TOTAL_SHARDS=${_shards} GTEST_SHARD_INDEX=${_i})
    endif()
    set_tests_properties(${_test} PROPERTIES
      TIMEOUT ${_timeout}
      ENVIRONMENT "${_environment}"
      ENVIRONMENT_MODIFICATION "TZ=set:UTC")
    if(_labels)
      set_tests_properties(${_test} PROPERTIES LABELS "${_labels}")
    endif()
    if(DEFINED QEL_TEST_COST_${name})
      set_tests_properties(${_test} PROPERTIES COST ${QEL_TEST_COST_${name}})
    endif()
  endforeach()
endfunction()

# qel_benchmark(<name> SOURCES ... [LIBS ...]): a Google Benchmark program in bin/.
function(qel_benchmark name)
  if(NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# qel_unity_skip(<target> <source>...): builds the named sources (paths from
# the top of the tree) on their own, outside the target's unity batches.
function(qel_unity_skip target)
  if(NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ---- Fuzzing ------------------------------------------------------------------
# QEL_FUZZ builds the whole tree with clang's coverage instrumentation for
# libFuzzer (and AddressSanitizer and UndefinedBehaviorSanitizer), so a fuzz
# target is guided by every library it calls; qel_fuzzer() adds the libFuzzer
# programs in such a tree only. scripts/fuzz builds and runs them (build/fuzz).
option(QEL_FUZZ "Build every library for libFuzzer (clang) and the fuzz targets" OFF)
if(QEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QEL_FUZZ needs clang (CC=clang-16 CXX=clang++-16)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QEL_SANITIZED=1 QEL_FUZZING=1)
endif()

# qel_fuzzer(<name> SOURCES ... LIBS ... [DEFINITIONS ...] CORPUS <dir>...
#            [DICT <file>] [MAX_LEN <bytes>]): a libFuzzer program in bin/
# (QEL_FUZZ trees only). CORPUS names its seed folders (from the top of the
# tree; the tests replay them), DICT a dictionary of the format's words,
# MAX_LEN the longest input it is given when libFuzzer's own bound (the
# longest seed, at least 4096 bytes) would not reach what matters in the
# format. Every program is listed in fuzzers.txt of the build tree and
# built by the target "fuzzers".
function(qel_fuzzer name)
  cmake_parse_arguments(F "" "DICT;MAX_LEN" "SOURCES;LIBS;DEFINITIONS;CORPUS" ${ARGN})
  if(NOT QEL_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(F_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${F_DEFINITIONS})
  endif()
  list(JOIN F_CORPUS "," _corpus)
  set(_options "")
  if(F_DICT)
    string(APPEND _options " ${F_DICT}")
  endif()
  if(F_MAX_LEN)
    string(APPEND _options " max_len=${F_MAX_LEN}")
  endif()
  set_property(GLOBAL APPEND PROPERTY QEL_FUZZERS "${name} ${_corpus}${_options}")
endfunction()

# Writes fuzzers.txt ("<program> <seed folder>[,<folder>...] [<dictionary>]
# [max_len=<bytes>]" a line) and the target "fuzzers", once every folder has been read.
function(qel_fuzzers_finish)
  get_property(_fuzzers GLOBAL PROPERTY QEL_FUZZERS)
  set(_lines "")
  set(_targets "")
  foreach(_f ${_fuzzers})
    string(APPEND _lines "${_f}\n")
    string(REPLACE " " ";" _fields "${_f}")
    list(GET _fields 0 _target)
    list(APPEND _targets ${_target})
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${_lines}")
  add_custom_target(fuzzers DEPENDS ${_targets})
endfunction()
if(QEL_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qel_fuzzers_finish)
endif()
