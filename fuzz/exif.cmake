qubo_fuzz(exif SOURCES fuzz_exif.cpp DEPS qubo_image)
