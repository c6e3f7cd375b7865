# The Osmosis family, Chinese Solitaire and Australian Patience, Miss Milligan, Demons and
# Thieves, the La Belle Lucie family, Lady Jane, Zerline and the Texas games, and SolitaireGame's
# stock, waste and suit-foundation helpers they share.
target_sources(rules PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ChineseSolitaire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemonsAndThieves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LaBelleLucie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LadyJane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MissMilligan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Osmosis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolitaireGameStock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TexasPatience.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zerline.cpp)
