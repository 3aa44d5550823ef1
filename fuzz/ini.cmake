qubo_fuzz(ini SOURCES fuzz_ini.cpp DEPS qubo_platform_base)
