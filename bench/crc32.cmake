qubo_bench(crc32 SOURCES bench_crc32.cpp DEPS qubo_net_base ZLIB::ZLIB)
