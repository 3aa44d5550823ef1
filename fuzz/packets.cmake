qubo_fuzz(packets SOURCES fuzz_packets.cpp DEPS qubo_net_zfk)
