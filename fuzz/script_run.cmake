qubo_fuzz(script_run SOURCES fuzz_script_run.cpp DEPS qubo_engine_script)
