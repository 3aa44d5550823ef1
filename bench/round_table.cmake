# The start click of bench/round_table (a script run by hand, like bench/idle_table): finds the
# start button's picture on the X screen and clicks it through XTest.
find_package(X11 REQUIRED)
add_executable(round_table_click round_table_click.cpp)
target_link_libraries(round_table_click PRIVATE qubo_image X11::X11 X11::Xtst)
