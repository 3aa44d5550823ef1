qubo_fuzz(rules SOURCES fuzz_rules.cpp DEPS qubo_mjrules)
