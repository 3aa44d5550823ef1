qubo_bench(roundtrip SOURCES bench_roundtrip.cpp DEPS qubo_net_zfk qubo_tools)
