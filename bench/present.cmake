qubo_bench(present
  SOURCES bench_present.cpp ${PROJECT_SOURCE_DIR}/tests/support/xvfb.cpp ${PROJECT_SOURCE_DIR}/tests/support/child_process.cpp
  DEPS qubo_platform_display)
