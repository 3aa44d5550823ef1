qubo_fuzz(pps SOURCES fuzz_pps.cpp DEPS qubo_engine_resources)
