# Start options over a saved game in progress, on an upright phone: Klondike 3 Card of seed 3 with
# two cards drawn is closed. Started again with its own game and seed it carries on; with another
# seed (--game 0 --seed 5) or another game (--game 9, Canfield) the new-game question comes up
# first, over the old table: for another seed in the same picture as the question the table's own
# redeal button brings up, where Cancel carries on with the old game, counted nothing; for another
# game the question names it, and its Start starts Canfield and counts the old game lost once. Each run's snapshots are kept in WORK for a look.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out data)
  execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/${data}" --backend-seed "${WORK}/no-seed.plist"
                          ${ARGN} --print-state
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora ${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# The game the run ended with and its board.
function(board_of out text)
  if(NOT text MATCHES "game [0-9]+ \\([^)]*\\)\n[^\n]*")
    message(FATAL_ERROR "no game in the run's report:\n${text}")
  endif()
  set(${out} "${CMAKE_MATCH_0}" PARENT_SCOPE)
endfunction()
function(losses_of_klondike out data)
  file(READ "${WORK}/${data}/Preferences.plist" prefs)
  if(NOT prefs MATCHES "<key>Losses Klondike 3 Card</key>[ \t\n]*<integer>([0-9]+)</integer>")
    message(FATAL_ERROR "no losses of Klondike 3 Card in ${data}'s statistics")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Two taps on the stock: a game in progress, saved as the host quits.
file(WRITE "${WORK}/draw.touches" "tap 28 85\nwait 1\ntap 28 85\nwait 1\n")
run(first saved --game 0 --seed 3 --script "${WORK}/draw.touches")
board_of(saved "${first}")
if(NOT saved MATCHES "^game 0 ")
  message(FATAL_ERROR "the first run did not play Klondike 3 Card:\n${first}")
endif()
foreach(data menu cancel deal)
  file(COPY "${WORK}/saved/" DESTINATION "${WORK}/${data}")
endforeach()

# The saved game's own game and seed carry on with it (the picture below is of its table); the
# table's own redeal button asks the same question as the options: the picture to match.
file(WRITE "${WORK}/redeal.touches" "wait 1\nsnapshot resumed\ntap 62 640\nwait 1\n")
run(menu menu --game 0 --seed 3 --script "${WORK}/redeal.touches" --snapshot "${WORK}/menu.png")

# Another seed of the same game is another deal: asked first, over the old table; Cancel carries
# on with it.
file(WRITE "${WORK}/cancel.touches" "wait 1\nsnapshot question\ntap 187 445\nwait 1\n")
run(cancel cancel --game 0 --seed 5 --script "${WORK}/cancel.touches" --snapshot "${WORK}/cancel.png")
file(SHA256 "${WORK}/menu.png" asked_by_menu)
file(SHA256 "${WORK}/cancel-question.png" asked_by_option)
if(NOT asked_by_option STREQUAL asked_by_menu)
  message(FATAL_ERROR "--game 0 --seed 5 over the seed-3 game in progress does not show the redeal button's "
                      "question over the old table (compare ${WORK}/cancel-question.png with ${WORK}/menu.png)")
endif()
file(SHA256 "${WORK}/menu-resumed.png" resumed)
if(resumed STREQUAL asked_by_option)
  message(FATAL_ERROR "--game 0 --seed 3 over its own deal asked the new-game question (${WORK}/menu-resumed.png)")
endif()
board_of(carried_on "${cancel}")
if(NOT carried_on STREQUAL saved OR cancel MATCHES "game dialog: up")
  message(FATAL_ERROR "Cancel did not carry on with the saved game:\n${saved}\n${cancel}")
endif()
losses_of_klondike(losses cancel)
if(NOT losses EQUAL 0)
  message(FATAL_ERROR "the game carried on after Cancel was counted lost ${losses} times")
endif()

# Start: Canfield, the old game counted lost once, as the redeal button's New deal counts it.
file(WRITE "${WORK}/deal.touches" "wait 1\ntap 275 421\nwait 1\n")
run(deal deal --game 9 --script "${WORK}/deal.touches" --snapshot "${WORK}/deal.png")
if(NOT deal MATCHES "game 9 \\(Canfield\\)" OR deal MATCHES "game dialog: up")
  message(FATAL_ERROR "Start did not start Canfield:\n${deal}")
endif()
losses_of_klondike(losses deal)
if(NOT losses EQUAL 1)
  message(FATAL_ERROR "the game left for Canfield was counted lost ${losses} times, not once")
endif()
