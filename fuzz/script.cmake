qubo_fuzz(script SOURCES fuzz_script.cpp DEPS qubo_engine_core)
