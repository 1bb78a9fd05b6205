# vdconfig: the configuration editor. Its logic is a library, so the tests
# can run it on the headless terminal.
add_library(vd_config_editor STATIC ${CMAKE_CURRENT_LIST_DIR}/config_editor.cpp)
target_link_libraries(vd_config_editor PUBLIC vd_form vd_common)

add_executable(vdconfig ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vdconfig PRIVATE vd_config_editor vd_terminal_terminfo)
install(TARGETS vdconfig)
