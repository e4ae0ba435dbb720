# Shared settings, packages and helpers for every target of the suite.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(QEL_UNITY_BUILD)
  # In a batch every source is included into one file, so GCC takes a
  # source's anonymous-namespace types for a header's and warns about them.
  add_compile_options(-Wno-subobject-linkage)
endif()
if(QEL_WERROR)
  add_compile_options(-Werror)
endif()

if(QEL_SANITIZE)
  # The sanitizers' instrumentation leaves GCC's flow analysis unsure of
  # values the standard library sets (std::regex's states, for one): its
  # "may be used uninitialized" reports are false there, and a real one is
  # caught by the other builds and by the sanitizers themselves.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -Wno-maybe-uninitialized)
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
  include(GoogleTest)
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

# qel_wx_target(<target>): links wxWidgets and precompiles its headers.
function(qel_wx_target target)
  target_link_libraries(${target} PUBLIC qel::wx)
  target_precompile_headers(${target} PRIVATE <wx/wx.h>)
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
  if(T_GUI AND TARGET qel_wx)
    target_link_libraries(${name} PRIVATE qel::wx)
    target_precompile_headers(${name} PRIVATE <wx/wx.h>)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(T_INCLUDES)
    target_include_directories(${name} PRIVATE ${T_INCLUDES})
  endif()
  if(T_GUI)
    list(PREPEND T_DEFINITIONS QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  endif()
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
  # One value per property: a list would lose all but its first entry on
  # its way through test discovery.
  set(_props TIMEOUT ${T_TIMEOUT}
             ENVIRONMENT "QEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
             ENVIRONMENT_MODIFICATION "TZ=set:UTC")
  if(_labels)
    list(APPEND _props LABELS "${_labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    PROPERTIES ${_props})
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
    message(FATAL_ERROR "QEL_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QEL_SANITIZED=1 QEL_FUZZING=1)
endif()

# qel_fuzzer(<name> SOURCES ... LIBS ... [DEFINITIONS ...] CORPUS <dir>...
#            [DICT <file>]): a libFuzzer program in bin/ (QEL_FUZZ trees
# only). CORPUS names its seed folders (from the top of the tree; the tests
# replay them), DICT a dictionary of the format's words. Every program is
# listed in fuzzers.txt of the build tree and built by the target "fuzzers".
function(qel_fuzzer name)
  cmake_parse_arguments(F "" "DICT" "SOURCES;LIBS;DEFINITIONS;CORPUS" ${ARGN})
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
  set_property(GLOBAL APPEND PROPERTY QEL_FUZZERS "${name} ${_corpus} ${F_DICT}")
endfunction()

# Writes fuzzers.txt ("<program> <seed folder>[,<folder>...] [<dictionary>]"
# a line) and the target "fuzzers", once every folder has been read.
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
