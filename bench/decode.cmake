# stb_image comes from Debian's libstb-dev (header only here); libpng's simplified reader is the
# PNG reference; libjpeg-turbo called directly is the JPEG reference.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
qubo_bench(decode SOURCES bench_decode.cpp DEPS qubo_image PNG::PNG JPEG::JPEG)
