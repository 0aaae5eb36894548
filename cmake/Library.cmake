# Headers that most files of a target include, parsed once per target instead
# of once per file: the coroutine core of Asio and the standard containers for
# every target; VX_PCH_RPC for the targets that serve or call the gRPC service;
# the test frameworks for every test. Only headers of other projects and the
# generated schema, so a change of our own headers rebuilds only their users.
set(VX_PCH_BASE <chrono> <functional> <map> <memory> <optional> <string> <vector>
    <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp> <boost/asio/use_awaitable.hpp>)
set(VX_PCH_RPC <grpcpp/grpcpp.h> [["stelvo.grpc.pb.h"]])
set(VX_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# vx_library(NAME DIRS d... [FLAT_DIRS d...] [DEPS ...] [EXCLUDE regex...]
#            [PCH header...]): a
# static library from every .cpp under DIRS (recursively) and FLAT_DIRS (that
# folder only), picked up on every build, or an interface library while the
# folders have no sources yet. Headers are included from the source root, e.g.
# #include "Common/Utilities/Log.h". PCH names headers precompiled beside
# VX_PCH_BASE.
# GCC 12 takes a coroutine frame of Asio (allocated with aligned_alloc and freed
# by the frame's own operator delete, which frees it alike) for a mismatched
# pair whenever its inlining splits the two; the pairing is right.
# The files of a batch are included ones to GCC, so it takes a file-local type
# in a template instantiated there for a header's mistake
# (-Wsubobject-linkage).
set(VX_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    -Wno-mismatched-new-delete $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
# Every function and object of our libraries in a section of its own, so that
# the backend's link can leave out what nothing reaches and what it keeps lies
# closer together.
set(VX_SECTIONS -ffunction-sections -fdata-sections)
# Files compiled eight at a time: the files of one target instantiate the same
# templates (Asio's coroutines, the fixtures, GoogleTest's), which a batch
# compiles once. Their file-local helpers therefore need names of their own
# within the target.
set(VX_BATCHED UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)

function(vx_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FLAT_DIRS;DEPS;EXCLUDE;PCH" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_FLAT_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${VX_WARNINGS} ${VX_SECTIONS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_precompile_headers(${name} PRIVATE ${VX_PCH_BASE} ${ARG_PCH})
    # Batched in every build: the libraries are most of each build's work.
    # The backend's start-up order (Backend/StartupOrder.txt) names the
    # functions of the batched objects.
    set_target_properties(${name} PROPERTIES ${VX_BATCHED})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vx_test(NAME DIR [FLAT] [DEPS ...] [PCH header...]): one GoogleTest executable
# from every .cpp under tests/DIR (that folder only with FLAT), each test
# registered with ctest.
function(vx_test name dir)
  cmake_parse_arguments(ARG "FLAT" "" "DEPS;PCH" ${ARGN})
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} PRIVATE ${VX_PCH_BASE} ${VX_PCH_TESTS} ${ARG_PCH})
  # Batched in every build: it nearly halves the time the tests take to build.
  set_target_properties(${name} PROPERTIES ${VX_BATCHED})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()

# vx_runs_at_test_time(TARGET EXECUTABLE...): a test or benchmark that runs
# these executables as child processes; they are built with it, but only its
# link waits for them: a target dependency would hold back its every compile
# until the backend is linked.
function(vx_runs_at_test_time target)
  foreach(executable IN LISTS ARGN)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${executable}>)
  endforeach()
endfunction()
