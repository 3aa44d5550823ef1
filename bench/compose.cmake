qubo_bench(compose SOURCES bench_compose.cpp DEPS qubo_engine_scene)
