qubo_fuzz(table_notices SOURCES fuzz_table_notices.cpp DEPS qubo_client)
# The table loads the generated table art from its program folder's skins/.
target_compile_definitions(fuzz_table_notices PRIVATE QUBO_SKINS_DIR="${QUBO_PROGRAM_DIR}/skins")
add_dependencies(fuzz_table_notices qubo_table_art)
if(NOT QUBO_FUZZ)
  # Each input enters a whole table: the corpus takes a while under the sanitizers.
  set_tests_properties(fuzz_table_notices_corpus PROPERTIES TIMEOUT 300)
endif()
