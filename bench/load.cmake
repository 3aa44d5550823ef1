find_package(PNG REQUIRED)
qubo_bench(load SOURCES bench_load.cpp DEPS qubo_engine_resources PNG::PNG)
