# Turns data/roster.txt into a C++ source holding the 401 roster rows.
# Run as: cmake -DIN=roster.txt -DOUT=roster_rows.cpp -P embed_roster.cmake
#
# Each data line, fields separated by "|": number, name, voice, grade, rank, faction, nemesis (a name
# of the roster or "-"), maxStamina, knowledge, force, strategy, loyalty,
# prestige, maxTroops, speed, skillCount, moveVariant, special skills
# ("12,1" or "-"), description. Lines starting with "#" are comments. The nemesis is written by name and turned into its
# roster number here.

if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "embed_roster.cmake needs -DIN=... and -DOUT=...")
endif()

file(STRINGS ${IN} raw_lines ENCODING UTF-8)
set(rows "")
set(names "")
foreach(line IN LISTS raw_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "[;\\[\\]\\\\\"]")
    message(FATAL_ERROR "roster line holds a character the generator does not carry (; [ ] \\ \"): ${line}")
  endif()
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 19)
    message(FATAL_ERROR "roster line has ${count} fields instead of 19: ${line}")
  endif()
  list(GET fields 0 number)
  list(LENGTH names seen)
  math(EXPR expected "${seen} + 1")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "roster line numbered ${number} where ${expected} was due")
  endif()
  list(GET fields 1 name)
  list(APPEND names "${name}")
  list(APPEND rows "${line}")
endforeach()

set(body "")
foreach(line IN LISTS rows)
  string(REPLACE "|" ";" f "${line}")
  list(GET f 1 name)
  list(GET f 6 nemesis_name)
  if(nemesis_name STREQUAL "-")
    set(nemesis 0)
  else()
    list(FIND names "${nemesis_name}" index)
    if(index LESS 0)
      message(FATAL_ERROR "${name}: nemesis ${nemesis_name} is not in the roster")
    endif()
    math(EXPR nemesis "${index} + 1")
  endif()
  set(numbers "")
  foreach(i 2 3 4 5)
    list(GET f ${i} v)
    string(APPEND numbers "${v}, ")
  endforeach()
  string(APPEND numbers "${nemesis}, ")
  foreach(i 7 8 9 10 11 12 13 14 15 16)
    list(GET f ${i} v)
    if(NOT v MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${name}: field ${i} is not a number: ${v}")
    endif()
    string(APPEND numbers "${v}, ")
  endforeach()
  list(GET f 17 specials)
  if(specials STREQUAL "-")
    set(specials "")
  endif()
  list(GET f 18 description)
  string(APPEND body "    {\"${name}\", \"${description}\", ${numbers}{${specials}}},\n")
endforeach()

list(LENGTH rows row_count)
file(WRITE ${OUT}.tmp
"// Generated from data/roster.txt by data/embed_roster.cmake. Do not edit.
#include \"data/roster_rows.h\"

namespace sanguo {

const RosterRow kRosterRows[] = {
${body}};

const std::size_t kRosterRowCount = ${row_count};

}  // namespace sanguo
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
