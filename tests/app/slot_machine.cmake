# Plays the daily slot machine through the headless host with a touch script and checks each
# snapshot: the reels stand at the rows the seeded spins give (the pixels of every reel's pay
# line are the strip's row for its offset), the hold keeps its reel, and the round's one win
# is credited once, using up the day's spin.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${VELMORA}" --data "${WORK}/data" --backend-seed "${WORK}/no-seed.plist" --device tablet --orientation landscape-left --game 71
                        --seed 1 --script "${SCRIPT}" --snapshot "${WORK}/slot.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora exited with ${status}:\n${out}\n${errors}")
endif()

# label -> "offset offset offset", "row row row", windows, "money spins"
string(REPLACE "\n" ";" lines "${out}")
set(label "")
foreach(line IN LISTS lines)
  if(line MATCHES "^snapshot ([a-z0-9]+): ")
    set(label ${CMAKE_MATCH_1})
    set(${label}_offsets "")
    set(${label}_rows "")
    set(${label}_windows "")
    set(${label}_held "")
  elseif(label AND line MATCHES "^reel ([0-2]): window ([0-9-]+) ([0-9-]+) [0-9]+ [0-9]+ offset ([0-9]+) row ([0-4]) ")
    set(reel ${CMAKE_MATCH_1})
    list(APPEND ${label}_offsets ${CMAKE_MATCH_4})
    list(APPEND ${label}_rows ${CMAKE_MATCH_5})
    list(APPEND ${label}_windows ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    if(line MATCHES " held$")
      list(APPEND ${label}_held ${reel})
    endif()
  elseif(label AND line MATCHES "^money ([0-9]+) daily spins ([0-9]+)")
    set(${label}_money ${CMAKE_MATCH_1})
    set(${label}_spins ${CMAKE_MATCH_2})
  endif()
endforeach()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: expected '${expected}', got '${actual}'\n${out}")
  endif()
endfunction()

# Seed 1: two losing spins, the first reel held on its bars, three bars on the third spin.
expect("rows when opened" "${open_rows}" "1;1;1")
expect("rows after spin 1" "${spin1_rows}" "0;0;2")
expect("rows after spin 2" "${spin2_rows}" "0;1;2")
expect("rows after spin 3" "${spin3_rows}" "0;1;1")
expect("held reels after spin 2" "${spin2_held}" "0")
list(GET spin1_offsets 0 first)
list(GET spin2_offsets 0 held)
expect("the held reel's offset" "${held}" "${first}")

expect("money when opened" "${open_money}" "1000")
expect("daily spins when opened" "${open_spins}" "1")
expect("money after two losing spins" "${spin2_money}" "1000")
expect("money after the winning spin" "${spin3_money}" "1150")
expect("daily spins after the round" "${spin3_spins}" "0")
expect("money later" "${later_money}" "1150")
expect("daily spins later" "${later_spins}" "0")

foreach(shot spin1 spin2 spin3)
  execute_process(COMMAND "${CHECK}" "${WORK}/slot-${shot}.png" "${BUNDLE}" 2 ${${shot}_windows}
                  OUTPUT_VARIABLE report ERROR_VARIABLE problems RESULT_VARIABLE checked)
  if(NOT checked EQUAL 0)
    message(FATAL_ERROR "the ${shot} snapshot does not show the reels' rows:\n${report}${problems}")
  endif()
  message(STATUS "${shot}: ${report}")
endforeach()
