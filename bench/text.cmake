qubo_bench(text SOURCES bench_text.cpp DEPS qubo_engine_scene)
