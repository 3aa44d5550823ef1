qubo_fuzz(game_notices SOURCES fuzz_game_notices.cpp DEPS qubo_net_base)
