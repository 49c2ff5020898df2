# Helpers shared by every folder of the tree.

set(VQ_PLATFORM_ROOT ${CMAKE_SOURCE_DIR}/platform)

# Our own code builds warning-free with GCC, the developers' compiler, and with clang, the checking
# build's (sanitizers and libFuzzer), in the configurations we build and test: a warning stops the build.
# Other build types (a packager's Release, say) meet other optimiser warnings, which must not stop a
# user's build.
function(vq_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<CONFIG:Debug,RelWithDebInfo>:-Werror>)
  else()
    # The class library overloads Create in derived windows on purpose.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-overloaded-virtual
                                             $<$<CONFIG:Debug,RelWithDebInfo>:-Werror>)
  endif()
endfunction()

# The checking build (clang and the sanitizers) parses the standard library's most used headers, and
# GoogleTest's in the tests, once per target from a precompiled header rather than once per translation
# unit: a fifth to a third of what a unity file costs to compile. The GCC build keeps plain includes, so
# a missing include still shows there.
set(vq_pch_headers <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
                   <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
                   <string> <string_view> <thread> <unordered_map> <utility> <vector>)
# The header costs about what it saves in one translation unit, so only targets of several get one.
function(vq_precompile target)
  if(NOT VQ_PCH)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(LENGTH srcs count)
  get_target_property(unity ${target} UNITY_BUILD)
  set(per_unit 1)
  if(unity)
    set(per_unit 8) # CMake's unity batch
  endif()
  math(EXPR units "(${count} + ${per_unit} - 1) / ${per_unit}")
  if(units GREATER 1)
    target_precompile_headers(${target} PRIVATE ${vq_pch_headers} ${ARGN})
  endif()
endfunction()

# In the checking build (the sanitizers) the tests' own sources are not optimised: the code they test
# is, in its libraries, and the tests' macro-heavy bodies then compile in under half the time.
function(vq_checking_tests_unoptimised target)
  if(VQ_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# A library made of every .cpp of the calling folder (tests/ excluded).
#   vq_folder_library(name [STATIC] [DEPS lib...] [PRIVATE_DEPS lib...] [SOURCES extra...]
#                     [INCLUDES dir...])   INCLUDES: further public include folders
# Where VQ_PLATFORM_LIBRARY names a shared library (the platform's folders, see
# platform/CMakeLists.txt), a folder that is not STATIC compiles into it instead of into a library of
# its own. VQ_FOLDER_CODE names the target that compiles the folder's sources, for options of its own.
function(vq_folder_library name)
  cmake_parse_arguments(A "STATIC" "" "DEPS;PRIVATE_DEPS;SOURCES;INCLUDES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT A_SOURCES)
    # Header-only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VQ_PLATFORM_ROOT} ${A_INCLUDES})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  if(NOT A_STATIC AND VQ_PLATFORM_LIBRARY)
    # The folder's sources compile in `<name>_objects`, which carries the folder's own dependencies;
    # `<name>` gives its users the folder's headers and the one library the objects link into.
    set(objects ${name}_objects)
    add_library(${objects} OBJECT ${srcs} ${A_SOURCES})
    target_include_directories(${objects} PUBLIC ${VQ_PLATFORM_ROOT} ${A_INCLUDES})
    set(object_deps)
    foreach(dep IN LISTS A_DEPS)
      if(TARGET ${dep}_objects)
        list(APPEND object_deps ${dep}_objects)
      elseif(dep MATCHES "^vq_" AND NOT TARGET ${dep})
        message(FATAL_ERROR "${name} uses ${dep}, whose folder must come before it")
      else()
        list(APPEND object_deps ${dep})
      endif()
    endforeach()
    target_link_libraries(${objects} PUBLIC ${object_deps} PRIVATE ${A_PRIVATE_DEPS})
    vq_warnings(${objects})
    vq_precompile(${objects})
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${objects},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${objects},INTERFACE_COMPILE_DEFINITIONS>)
    target_link_libraries(${name} INTERFACE ${VQ_PLATFORM_LIBRARY} ${A_DEPS})
    set(VQ_FOLDER_CODE ${objects} PARENT_SCOPE)
    return()
  endif()
  if(A_STATIC)
    add_library(${name} STATIC ${srcs} ${A_SOURCES})
  else()
    add_library(${name} SHARED ${srcs} ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${VQ_PLATFORM_ROOT} ${A_INCLUDES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  vq_warnings(${name})
  vq_precompile(${name})
  set(VQ_FOLDER_CODE ${name} PARENT_SCOPE)
endfunction()

# One test program per folder: every .cpp under tests/, labelled with the folder's name.
#   vq_folder_tests(label LIBS lib...)
function(vq_folder_tests label)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target ${label}_tests)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  # Where the tests find their data files and the source tree.
  target_compile_definitions(${target} PRIVATE VQ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
                                               VQ_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
  vq_warnings(${target})
  vq_checking_tests_unoptimised(${target})
  vq_precompile(${target} <gtest/gtest.h>)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${label} TIMEOUT 300 ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# A Google Benchmark program under bench/.
function(vq_benchmark name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
  vq_warnings(${name})
endfunction()

# A subsystem of the program: a static library of the folder's .cpp files, seen by the rest of the
# program through the program root (`#include "shell/xxx.h"`).
#   vq_subsystem(name DEPS lib...)
function(vq_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  vq_folder_library(${name} STATIC DEPS ${A_DEPS} INCLUDES ${VQ_PROGRAM_ROOT})
endfunction()

# A test program on a real X server, run by CTest once without and once with a window manager (each
# test is a gtest parameter). It keeps Qt out (Xlib, XTest and libpng only), starts the program it
# drives from the path given in the define, and shares the on-display helpers of the program's suite.
#   vq_x11_tests(name SOURCES src... RUNS target DEFINE macro)
function(vq_x11_tests name)
  cmake_parse_arguments(A "" "RUNS;DEFINE" "SOURCES" ${ARGN})
  # The helpers every on-display suite shares (the X server, windows, input, screenshots) are compiled
  # once, into a small library, rather than into each suite.
  if(NOT TARGET vq_x11_support)
    set(x11_helpers ${VQ_PROGRAM_ROOT}/main/tests/x11)
    add_library(vq_x11_support STATIC ${x11_helpers}/x_session.cpp ${x11_helpers}/x_windows.cpp)
    target_include_directories(vq_x11_support PUBLIC ${x11_helpers})
    set_target_properties(vq_x11_support PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(vq_x11_support PUBLIC X11::X11 X11::Xext X11::Xtst PNG::PNG Threads::Threads)
    vq_warnings(vq_x11_support)
    vq_checking_tests_unoptimised(vq_x11_support)
  endif()
  add_executable(${name} ${A_SOURCES})
  # Xlib's macros (Bool, None, Status) must not reach a neighbouring source.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE vq_x11_support GTest::gtest_main)
  vq_checking_tests_unoptimised(${name})
  vq_precompile(${name} <gtest/gtest.h>)
  target_compile_definitions(${name} PRIVATE
    ${A_DEFINE}="$<TARGET_FILE:${A_RUNS}>"
    VQ_X11_SHOT_ROOT="${CMAKE_BINARY_DIR}/x11-shots")
  vq_warnings(${name})
  add_dependencies(${name} ${A_RUNS})
  # Each test starts its own X server, so several run side by side, one per processor: a test spends
  # about a fifth of its time on the processor (the program, the X server, its own pictures) and the
  # rest waiting for the program's timers and answers. Their input waits until the program is ready for
  # it, which holds however loaded the machine is.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS x11 TIMEOUT 300)
endfunction()
