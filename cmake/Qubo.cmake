# Helpers for the per-folder CMake files: every library, test, benchmark and fuzz target of the
# tree is made through these, so flags and labels stay the same everywhere.

# Libraries of windows, forms, panes and requests: their code runs once per message or click, not
# per pixel or byte, so the release build makes them small rather than fast. A running program has
# nearly all of its code resident (the kernel maps the pages around each first touch), so smaller
# code is that much less memory. Hot code (the screen, pictures, codecs, the socket library, the
# screenshot writer) keeps the release build's speed.
set(QUBO_SIZE_LIBRARIES qubo_client qubo_platform_window qubo_platform_controls qubo_net_client)

# qubo_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One library per folder; the repository root is the include root ("platform/base/types.h").
function(qubo_library target)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${Q_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT QUBO_SANITIZE AND NOT QUBO_FUZZ)
    # Every function and datum in a section of its own, so the program's link can drop what
    # nothing calls (client/CMakeLists.txt): some 270 KB less code mapped into the running client.
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    if(target IN_LIST QUBO_SIZE_LIBRARIES)
      target_compile_options(${target} PRIVATE -Os)
    endif()
  endif()
endfunction()

# qubo_pixel_loops(<source> ...): sources of the folder whose loops run once per pixel. The fuzz
# build keeps their coverage counters and the sanitizers but not the comparison hooks: a hook
# call for each comparison of each pixel made a table input several times slower, and what those
# comparisons see (pixels, coordinates) guides no fuzzer.
function(qubo_pixel_loops)
  if(QUBO_FUZZ)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()

# Test code only sets up and checks; the code under test keeps the build's flags in its libraries.
# Unoptimised, a test file compiles about three times faster under the sanitizers and twice as fast
# in release, and test files are most of what a clean build compiles.
set(QUBO_TEST_CODE_OPTIONS -O0)

# qubo_fast_link(<target>): links the program with lld where it is installed.
function(qubo_fast_link target)
  if(QUBO_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# qubo_test(<name> SOURCES ... [DEPS ...] [CASES ...]): one GoogleTest program, test_<name>, registered with
# CTest under the label of its top folder (platform, engine, net, ...).
function(qubo_test name)
  cmake_parse_arguments(Q "" "TIMEOUT" "SOURCES;DEPS;LABELS;CASES" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" label "${rel}")
  add_executable(test_${name} ${Q_SOURCES})
  target_compile_options(test_${name} PRIVATE ${QUBO_TEST_CODE_OPTIONS})
  target_link_libraries(test_${name} PRIVATE ${Q_DEPS} qubo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  qubo_fast_link(test_${name})
  # With CASES each case is a CTest entry <name>_<case> of its own process (tests named *.<case>).
  set(entries)
  foreach(c IN LISTS Q_CASES)
    add_test(NAME ${name}_${c} COMMAND test_${name} --gtest_filter=*.${c})
    list(APPEND entries ${name}_${c})
  endforeach()
  if(NOT Q_CASES)
    add_test(NAME ${name} COMMAND test_${name})
    set(entries ${name})
  endif()
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 120)
  endif()
  set_tests_properties(${entries} PROPERTIES LABELS "${label};${Q_LABELS}" TIMEOUT ${Q_TIMEOUT}
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;QUBO_DISPLAY=memory")
endfunction()

# qubo_bench(<topic> SOURCES ... [DEPS ...]): bench_<topic>, a Google Benchmark program.
function(qubo_bench topic)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${topic} ${Q_SOURCES})
  target_link_libraries(bench_${topic} PRIVATE ${Q_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qubo_fuzz(<parser> SOURCES ... [DEPS ...]): fuzz_<parser>, declared in fuzz/<parser>.cmake. With QUBO_FUZZ (clang) it is a
# libFuzzer target; otherwise the same source is built with fuzz_main.cpp as a plain program that
# CTest runs over the saved corpus in fuzz/corpus/<parser>/.
function(qubo_fuzz parser)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPS" ${ARGN})
  if(QUBO_FUZZ)
    add_executable(fuzz_${parser} ${Q_SOURCES})
    target_compile_options(fuzz_${parser} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${parser} PRIVATE -fsanitize=fuzzer)
  else()
    # The corpus player is the same for every target: compiled once.
    if(NOT TARGET qubo_fuzz_main)
      add_library(qubo_fuzz_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/fuzz_main.cpp)
    endif()
    add_executable(fuzz_${parser} ${Q_SOURCES})
    target_link_libraries(fuzz_${parser} PRIVATE qubo_fuzz_main)
    add_test(NAME fuzz_${parser}_corpus
             COMMAND fuzz_${parser} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${parser})
    set_tests_properties(fuzz_${parser}_corpus PROPERTIES LABELS "fuzz" TIMEOUT 120)
  endif()
  target_link_libraries(fuzz_${parser} PRIVATE ${Q_DEPS})
  qubo_fast_link(fuzz_${parser})
endfunction()
