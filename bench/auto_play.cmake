qubo_bench(auto_play SOURCES bench_auto_play.cpp DEPS qubo_mjgame)
