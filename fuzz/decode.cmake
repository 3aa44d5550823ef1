qubo_fuzz(decode SOURCES fuzz_decode.cpp DEPS qubo_image)
