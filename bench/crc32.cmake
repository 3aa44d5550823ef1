qubo_bench(crc32 SOURCES bench_crc32.cpp DEPS qubo_platform_base ZLIB::ZLIB)
