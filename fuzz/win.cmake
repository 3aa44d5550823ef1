qubo_fuzz(win SOURCES fuzz_win.cpp DEPS qubo_mjrules)
