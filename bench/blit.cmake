find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qubo_bench(blit SOURCES bench_blit.cpp DEPS qubo_engine_resources qubo_platform_gdi PkgConfig::PIXMAN)
