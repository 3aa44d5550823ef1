qubo_bench(script SOURCES bench_script.cpp DEPS qubo_engine_script)
