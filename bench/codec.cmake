find_package(OpenSSL REQUIRED)
# OpenSSL is the reference only; the codec itself never links it.
qubo_bench(codec SOURCES bench_codec.cpp DEPS qubo_net_zfk OpenSSL::Crypto)
