# stb_image comes from Debian's libstb-dev (header only here); libpng's simplified reader is the
# PNG reference.
find_package(PNG REQUIRED)
qubo_bench(decode SOURCES bench_decode.cpp DEPS qubo_image PNG::PNG)
