# The player's core (what a player's program needs, down to the practice bots)
# needs no libsodium, so a player's build for another platform carries none; the
# server's core (logins, passwords, the protected backup) adds it.
file(GLOB_RECURSE SANGUO_PLAYER_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/ports/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/client/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/battle/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bot/*.cpp)
add_library(sanguo_player_core STATIC ${SANGUO_PLAYER_CORE_SOURCES})
target_include_directories(sanguo_player_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The GBK tables, read from this system's own GBK conversion at build time. A
# build for another platform (the browser's) takes the tables its host made, so
# every build reads and writes GBK alike.
set(SANGUO_GBK_TABLE "" CACHE FILEPATH "GBK tables made by another build (for a build that cannot run its own tools)")
if(SANGUO_GBK_TABLE)
  target_sources(sanguo_player_core PRIVATE ${SANGUO_GBK_TABLE})
elseif(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "A cross build needs SANGUO_GBK_TABLE: the gbk_table.cpp a native build made")
else()
  add_executable(sanguo_make_gbk_table ${CMAKE_SOURCE_DIR}/tools/make_gbk_table.cpp)
  set(SANGUO_GBK_TABLE_CPP ${CMAKE_BINARY_DIR}/generated/protocol/gbk_table.cpp)
  add_custom_command(
    OUTPUT ${SANGUO_GBK_TABLE_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/protocol
    COMMAND sanguo_make_gbk_table ${SANGUO_GBK_TABLE_CPP}
    DEPENDS sanguo_make_gbk_table
    COMMENT "Reading the GBK tables from the system's conversion"
    VERBATIM)
  target_sources(sanguo_player_core PRIVATE ${SANGUO_GBK_TABLE_CPP})
  # The browser's build takes these tables (src/web).
  add_custom_target(sanguo_gbk_table DEPENDS ${SANGUO_GBK_TABLE_CPP})
endif()

# Game tables kept as data files are turned into C++ sources at build time.
include(${CMAKE_SOURCE_DIR}/data/embed.cmake OPTIONAL)
