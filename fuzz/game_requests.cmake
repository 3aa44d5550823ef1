qubo_fuzz(game_requests SOURCES fuzz_game_requests.cpp DEPS qubo_mjrules)
