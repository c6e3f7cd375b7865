# Red and Black, Royal Parade, Eagle Wing, the Baker's Dozen family, Bisley, the clock games
# and Captive Queens.
target_sources(rules PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BakersDozen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bisley.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptiveQueens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClockGame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EagleWing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrandfatherClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RedAndBlack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoyalParade.cpp)
