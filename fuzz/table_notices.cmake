qubo_fuzz(table_notices SOURCES fuzz_table_notices.cpp DEPS qubo_client)
# The table loads the generated table art from its program folder's skins/.
target_compile_definitions(fuzz_table_notices PRIVATE QUBO_SKINS_DIR="${QUBO_PROGRAM_DIR}/skins")
add_dependencies(fuzz_table_notices qubo_table_art)
