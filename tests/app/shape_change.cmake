# A shape change while a game dialog is up, or while the challenge end fades in over the table,
# returns to the table: the engine's surface no longer covers it and the table takes the touches.
# Each step's snapshot is kept in WORK for a look.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The new-or-redeal dialog: after the turn the table's menu button opens the main menu.
run(dialog "${VELMORA}" --headless --data "${WORK}/dialog" --game 0 --seed 3 --script "${DIR}/shape_change_dialog.touches"
    --snapshot "${WORK}/dialog.png")
foreach(step dialog turned menu)
  if(NOT EXISTS "${WORK}/dialog-${step}.png")
    message(FATAL_ERROR "no snapshot of ${step}:\n${dialog}")
  endif()
endforeach()
if(dialog MATCHES "game dialog: up" OR NOT dialog MATCHES "main menu: up")
  message(FATAL_ERROR "after a turn over the dialog the table's menu button did not open the main menu:\n${dialog}")
endif()

# The challenge end fading in: after the turn the table is in front, with no panel over it.
run(challenge "${VELMORA}" --headless --data "${WORK}/challenge" --game 0 --seed 3
    --script "${DIR}/shape_change_challenge.touches" --play-win "${POOLS}"
    --then-script "${DIR}/shape_change_challenge_end.touches" --snapshot "${WORK}/challenge.png")
if(NOT challenge MATCHES "won: yes\n")
  message(FATAL_ERROR "the challenge was not won:\n${challenge}")
endif()
if(challenge MATCHES "engine surface: shown" OR challenge MATCHES "challenge end: up")
  message(FATAL_ERROR "after a turn over the fading challenge end the menus still cover the table:\n${challenge}")
endif()
# The rebuilt table's bar keeps the won game's score.
if(NOT challenge MATCHES "table score: [1-9]" )
  message(FATAL_ERROR "after a turn over the challenge end the table's score is lost:\n${challenge}")
endif()
