# Game tables kept as plain-text data files become C++ sources of the player's core at
# build time, so the program never reads a table file at run time.

# The generals roster: data/roster.txt -> roster_rows.cpp (regenerated when the file changes).
set(SANGUO_ROSTER_DATA ${CMAKE_SOURCE_DIR}/data/roster.txt)
set(SANGUO_ROSTER_CPP ${CMAKE_BINARY_DIR}/generated/data/roster_rows.cpp)
add_custom_command(
  OUTPUT ${SANGUO_ROSTER_CPP}
  COMMAND ${CMAKE_COMMAND} -DIN=${SANGUO_ROSTER_DATA} -DOUT=${SANGUO_ROSTER_CPP}
          -P ${CMAKE_SOURCE_DIR}/data/embed_roster.cmake
  DEPENDS ${SANGUO_ROSTER_DATA} ${CMAKE_SOURCE_DIR}/data/embed_roster.cmake
  COMMENT "Compiling the generals roster into the program"
  VERBATIM)
target_sources(sanguo_player_core PRIVATE ${SANGUO_ROSTER_CPP})
