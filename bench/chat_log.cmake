qubo_bench(chat_log SOURCES bench_chat_log.cpp DEPS qubo_widgets qubo_platform_display)
