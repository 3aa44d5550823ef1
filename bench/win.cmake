qubo_bench(win SOURCES bench_win.cpp DEPS qubo_mjrules)
