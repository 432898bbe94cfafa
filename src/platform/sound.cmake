# Sound and music over SDL2_mixer: the adapter library and the demonstration.
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
add_library(sanguo_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sdl_sound.cpp)
target_link_libraries(sanguo_sound PUBLIC sanguo_player_core PkgConfig::SDL2_MIXER)
# Until the program is installed, the sounds are found in the source tree.
target_compile_definitions(sanguo_sound PRIVATE SANGUO_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")

add_executable(sanguo-sound-demo ${CMAKE_CURRENT_LIST_DIR}/sound_demo.cpp)
target_link_libraries(sanguo-sound-demo PRIVATE sanguo_sound)
