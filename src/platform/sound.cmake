# Sound and music over SDL2_mixer: the adapter library and the demonstration.
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
add_library(sanguo_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sdl_sound.cpp)
target_link_libraries(sanguo_sound PUBLIC sanguo_player_core PkgConfig::SDL2_MIXER)
# The sounds are found from the program's own place, installed or in the build tree.
target_compile_definitions(sanguo_sound PRIVATE SANGUO_DATA_FROM_PROGRAM="${SANGUO_DATA_FROM_PROGRAM}")

add_executable(sanguo-sound-demo ${CMAKE_CURRENT_LIST_DIR}/sound_demo.cpp)
target_link_libraries(sanguo-sound-demo PRIVATE sanguo_sound)
