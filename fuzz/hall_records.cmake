qubo_fuzz(hall_records SOURCES fuzz_hall_records.cpp DEPS qubo_net_client)
