# Device turns through the headless host (touch-script step "orientation"), one case per CTest entry
# (-DCASE=...): a finger holding a card, a hold'em hand and the slot machine through a turn, upright
# and upside-down refusals, the orientation lock's three values, a game change that turns the device,
# and host options in either order. Runs compare what the host prints (board state, layers, the
# hand, money, reels) and the snapshots' sizes.
file(REMOVE_RECURSE "${WORK}/${CASE}")
file(MAKE_DIRECTORY "${WORK}/${CASE}")
set(dir "${WORK}/${CASE}")

# Runs the host headless with the options given; the output in `out`.
function(host out)
  execute_process(COMMAND "${VELMORA}" --backend-seed "${dir}/no-seed.plist" --print-state ${ARGN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora ${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs a touch script (its text) on a fresh data folder named `name`.
function(play out name script)
  file(WRITE "${dir}/${name}.touches" "${script}")
  host(text --data "${dir}/${name}" --snapshot "${dir}/${name}.png" --script "${dir}/${name}.touches" ${ARGN})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The first line of `text` matching `regex` (the whole line), empty when none.
function(line_of out text regex)
  set(found "")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "${regex}")
      set(found "${line}")
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The lines that follow the line "snapshot LABEL: ..." up to the next snapshot line or the end of
# the script (a refused turn's line left out).
function(after_snapshot out text label)
  string(REPLACE "\n" ";" lines "${text}")
  set(inside FALSE)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^snapshot ([a-z0-9-]+): ")
      set(inside FALSE)
      if(CMAKE_MATCH_1 STREQUAL label)
        set(inside TRUE)
      endif()
    elseif(line MATCHES "^game [0-9]+ \\(")
      set(inside FALSE)
    elseif(inside AND NOT line MATCHES "^orientation ")
      string(APPEND found "${line}\n")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n expected '${expected}'\n got      '${actual}'")
  endif()
endfunction()

function(expect_match what text regex)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for '${regex}' in:\n${text}")
  endif()
endfunction()

function(expect_no_match what text regex)
  if("${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: unexpected '${regex}' in:\n${text}")
  endif()
endfunction()

# A PNG's size in pixels.
function(png_size file out_w out_h)
  file(READ "${file}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 w)
  string(SUBSTRING "${header}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out_w} ${w} PARENT_SCOPE)
  set(${out_h} ${h} PARENT_SCOPE)
endfunction()

function(expect_shape what file shape)
  png_size("${file}" w h)
  if(shape STREQUAL "landscape" AND NOT w GREATER h)
    message(FATAL_ERROR "${what}: ${w} x ${h} is not landscape")
  elseif(shape STREQUAL "portrait" AND NOT h GREATER w)
    message(FATAL_ERROR "${what}: ${w} x ${h} is not portrait")
  endif()
endfunction()

if(CASE STREQUAL "finger")
  # Klondike on an upright phone. A finger picks up the last tableau pile's top card and drags it,
  # the device turns under it, the finger lifts, the device turns back; then a drag. The board, the
  # count of layers and that drag's result are those of the same drag without the turn.
  set(common "--device" "phone" "--orientation" "portrait" "--game" "0" "--seed" "5")
  # The queen of clubs onto the king of diamonds (seed 5).
  set(drag "drag 133 200 292 260\nwait 2\n")
  play(turned turned "wait 1\ndown 1 345 260\nmove 1 320 300\nmove 1 300 330\norientation landscape-left\nup 1\norientation portrait\nwait 1\n${drag}" ${common})
  play(still still "wait 1\nwait 1\n${drag}" ${common})
  line_of(turned_layers "${turned}" "^layers: ")
  line_of(still_layers "${still}" "^layers: ")
  expect("layers after the turns" "${turned_layers}" "${still_layers}")
  string(REGEX REPLACE "\ngame 0 \\([^\n]*\\)\n([^\n]*)\n.*" "\\1" turned_state "\n${turned}")
  string(REGEX REPLACE "\ngame 0 \\([^\n]*\\)\n([^\n]*)\n.*" "\\1" still_state "\n${still}")
  expect("board after the turns and the drag" "${turned_state}" "${still_state}")
  expect_shape("the table after turning back" "${dir}/turned.png" portrait)

elseif(CASE STREQUAL "holdem")
  # A hold'em hand on each device: dealt, the user's turn comes, the device turns to the other side
  # (and is refused upright), the user calls. The hand and the money before and after the turn are
  # the same, and the hand ends as it does without the turn.
  foreach(device phone notched tablet)
    if(device STREQUAL "phone")
      set(deal "563 364")
      set(call "563 354")
    elseif(device STREQUAL "notched")
      set(deal "662 378")
      set(call "662 368")
    else()
      set(deal "984 746")
      set(call "984 724")
    endif()
    set(common "--device" "${device}" "--orientation" "landscape-left" "--game" "71" "--seed" "3")
    set(start "wait 1\ntap ${deal}\nwait 8\nsnapshot before\n")
    set(finish "tap ${call}\nwait 6\nsnapshot end\n")
    play(turned ${device}-turned "${start}orientation landscape-right\nsnapshot after\norientation portrait\nsnapshot upright\n${finish}" ${common})
    play(still ${device}-still "${start}snapshot after\nsnapshot upright\n${finish}" ${common})
    after_snapshot(before "${turned}" before)
    after_snapshot(after "${turned}" after)
    after_snapshot(upright "${turned}" upright)
    expect_match("${device}: a hand in play" "${before}" "hand: street [0-3] pot [1-9]")
    expect_match("${device}: the user to act" "${before}" "waiting-on-user")
    expect("${device}: hand and money through the turn" "${after}" "${before}")
    expect("${device}: hand and money through the refused upright turn" "${upright}" "${before}")
    expect_match("${device}: upright refused" "${turned}" "orientation portrait refused: Texas Hold'Em allows landscape-left, landscape-right")
    after_snapshot(turned_end "${turned}" end)
    after_snapshot(still_end "${still}" end)
    expect("${device}: the hand after the call, with and without the turn" "${turned_end}" "${still_end}")
    line_of(turned_layers "${turned}" "^layers: ")
    line_of(still_layers "${still}" "^layers: ")
    expect("${device}: layers at the end, with and without the turn" "${turned_layers}" "${still_layers}")
    expect_shape("${device}: the table" "${dir}/${device}-turned-upright.png" landscape)
  endforeach()

elseif(CASE STREQUAL "slot")
  # The slot machine open on a phone's hold'em table: an upright turn is refused and the machine
  # stays where it was; a spin through a turn to the other side lands as without the turn.
  set(common "--device" "phone" "--orientation" "landscape-left" "--game" "71" "--seed" "1")
  set(open "wait 1\ntap 242 362\nwait 0.5\nsnapshot open\n")
  play(turned turned "${open}orientation portrait\nsnapshot upright\ntap 487 215\nwait 0.5\norientation landscape-right\nwait 4\nsnapshot spun\n" ${common})
  play(still still "${open}snapshot upright\ntap 487 215\nwait 4.5\nsnapshot spun\n" ${common})
  after_snapshot(opened "${turned}" open)
  expect_match("the machine is open" "${opened}" "reel 0: window")
  after_snapshot(upright "${turned}" upright)
  expect("the machine after the refused upright turn" "${upright}" "${opened}")
  expect_match("upright refused" "${turned}" "orientation portrait refused")
  after_snapshot(turned_spun "${turned}" spun)
  after_snapshot(still_spun "${still}" spun)
  expect("reels and money after a spin through a turn" "${turned_spun}" "${still_spun}")

elseif(CASE STREQUAL "upside-down")
  # Upside-down: never on a phone, offered on a tablet (the table stays upright-shaped).
  set(script "wait 1\norientation upside-down\nwait 1\n")
  play(phone phone "${script}" --device phone --orientation portrait --game 0 --seed 2)
  expect_match("phone" "${phone}" "orientation upside-down refused: Klondike 3 Card allows portrait, landscape-left, landscape-right")
  play(tablet tablet "${script}" --device tablet --orientation portrait --game 0 --seed 2)
  expect_no_match("tablet" "${tablet}" "refused")
  expect_shape("the tablet upside down" "${dir}/tablet.png" portrait)

elseif(CASE STREQUAL "lock")
  # The stored lock's three values on a phone held on its side. 1 brings the phone up upright.
  set(script "wait 1\norientation portrait\norientation landscape-right\norientation landscape-left\norientation upside-down\nwait 1\n")
  foreach(lock 0 1 2)
    file(WRITE "${dir}/lock${lock}/Preferences.plist"
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>gameOrientationLock</key>\n<integer>${lock}</integer>\n</dict>\n</plist>\n")
    play(out lock${lock} "${script}" --device phone --orientation landscape-left --game 0 --seed 2)
    string(REGEX MATCHALL "orientation [a-z-]+ refused" refused "${out}")
    if(lock EQUAL 0)
      expect("free: refused" "${refused}" "orientation upside-down refused")
      expect_shape("free" "${dir}/lock0.png" landscape)
    elseif(lock EQUAL 1)
      expect("portrait lock: refused" "${refused}"
             "orientation landscape-right refused;orientation landscape-left refused;orientation upside-down refused")
      expect_shape("portrait lock" "${dir}/lock1.png" portrait)
    else()
      expect("landscape lock: refused" "${refused}" "orientation portrait refused;orientation upside-down refused")
      expect_shape("landscape lock" "${dir}/lock2.png" landscape)
    endif()
  endforeach()

elseif(CASE STREQUAL "game-change")
  # Locked upright, a phone at the hold'em table (landscape) is turned upright when a solitaire
  # game is chosen: the second run restores the table, then the host starts game 3.
  file(WRITE "${dir}/data/Preferences.plist"
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>gameOrientationLock</key>\n<integer>1</integer>\n</dict>\n</plist>\n")
  host(first --data "${dir}/data" --snapshot "${dir}/holdem.png" --device phone --orientation portrait --game 71)
  expect_shape("hold'em on an upright-locked phone" "${dir}/holdem.png" landscape)
  host(second --data "${dir}/data" --snapshot "${dir}/solitaire.png" --device phone --orientation portrait --game 3)
  expect_match("the game changed" "${second}" "game 3 ")
  expect_shape("the solitaire game after hold'em" "${dir}/solitaire.png" portrait)

elseif(CASE STREQUAL "options")
  # --orientation counts whether it comes before or after --device.
  host(before --data "${dir}/a" --snapshot "${dir}/a.png" --orientation landscape-left --device tablet --game 0)
  host(after --data "${dir}/b" --snapshot "${dir}/b.png" --device tablet --orientation landscape-left --game 0)
  png_size("${dir}/a.png" aw ah)
  png_size("${dir}/b.png" bw bh)
  expect("orientation before the device" "${aw}x${ah}" "2048x1536")
  expect("orientation after the device" "${bw}x${bh}" "2048x1536")

elseif(CASE STREQUAL "window")
  # The desktop window under Xvfb: a hold'em table refuses the upright turn, and a window resized
  # upright keeps the table's landscape layout, shown whole between bars; resized back on its side,
  # the table takes the new size.
  file(WRITE "${dir}/window.touches" "wait 1\norientation portrait\nwait 0.5\nresize 375 667\nwait 1\n")
  execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" "${VELMORA}" --window --virtual-clock
                          --data "${dir}/data" --backend-seed "${dir}/no-seed.plist" --device phone
                          --orientation landscape-left --game 71 --seed 3 --script "${dir}/window.touches"
                          --print-state --seconds 4 --snapshot "${dir}/window.png"
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the windowed host exited with ${status}:\n${out}\n${errors}")
  endif()
  expect_match("upright refused in the window" "${out}" "orientation portrait refused")
  expect_match("the table keeps its landscape layout" "${out}" "table 667x375")
  png_size("${dir}/window.png" w h)
  expect("the window's picture" "${w}x${h}" "375x667")

else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()
