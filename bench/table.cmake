qubo_bench(table SOURCES bench_table.cpp DEPS qubo_mjgame)
# The table's pictures are the generated art of the build tree's program folder.
target_compile_definitions(bench_table PRIVATE QUBO_SKINS_DIR="${QUBO_PROGRAM_DIR}/skins")
add_dependencies(bench_table qubo_table_art)
