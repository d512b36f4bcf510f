# Helpers that keep each folder's CMakeLists.txt to a few lines.

macro(school_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# school_library(<target> SOURCES ... [DEPS ...])
# A static library whose headers are included from the repository root
# (#include "engine/core/SceneObject.h", #include "accounts/Kelm_Login.h").
function(school_library target)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_DEPS})
endfunction()

# school_test(<target> SOURCES ... [DEPS ...])
# A GoogleTest executable; ctest runs every test case in a process of its own, so
# statics and singletons never leak from one case into the next.
function(school_test target)
  cmake_parse_arguments(T "" "TEST_PREFIX" "SOURCES;DEPS;TEST_PROPERTIES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET test_support)
    target_link_libraries(${target} PRIVATE test_support)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_TEST_PREFIX}"
                       PROPERTIES TIMEOUT 120 ${T_TEST_PROPERTIES})
endfunction()

# school_bench(<target> SOURCES ... [DEPS ...])
function(school_bench target)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_DEPS} benchmark::benchmark)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/bench)
endfunction()

# school_fuzz(<target> SOURCES ... [DEPS ...])
function(school_fuzz target)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz)
  # The fuzz build makes only its targets and what they link, not the apps and tools.
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${target})
endfunction()
