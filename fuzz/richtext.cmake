qubo_fuzz(richtext SOURCES fuzz_richtext.cpp DEPS qubo_engine_scene)
