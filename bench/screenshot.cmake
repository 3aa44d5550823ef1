# libjpeg-turbo called directly on the screen's RGB rows is the reference.
find_package(JPEG REQUIRED)
qubo_bench(screenshot SOURCES bench_screenshot.cpp DEPS qubo_client JPEG::JPEG)
