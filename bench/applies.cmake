qubo_bench(applies SOURCES bench_applies.cpp DEPS qubo_engine_core)
