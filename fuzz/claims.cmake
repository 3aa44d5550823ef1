qubo_fuzz(claims SOURCES fuzz_claims.cpp DEPS qubo_mjrules)
