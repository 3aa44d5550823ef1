qubo_fuzz(win SOURCES fuzz_win.cpp DEPS qubo_mjrules)
# Coverage guidance needs the rules library instrumented too, not only the target's own file.
if(QUBO_FUZZ)
  target_compile_options(qubo_mjrules PRIVATE -fsanitize=fuzzer-no-link)
endif()
