# The menus' resources, included by resources/CMakeLists.txt: their layouts, and (tools/menuart)
# the element sheet, bitmap fonts and Text font from installed fonts, and the game sheet drawn
# from every game's dealt table (which needs the rest of the bundle first). Each step reruns
# only when its tool or its input files change.
# The menus' layouts, authored in XML and converted to csb by the engine's converter.
if(COMMAND velmora_convert_layouts AND TARGET layout_converter)
  file(GLOB menuLayouts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/layouts/*.xml)
  velmora_convert_layouts(velmora_menu_layouts OUTPUT_DIR ${bundle} SOURCES ${menuLayouts})
  foreach(layout IN LISTS menuLayouts)
    get_filename_component(stem ${layout} NAME_WE)
    list(APPEND bundleOutputs ${bundle}/${stem}.csb)
  endforeach()
endif()

if(NOT TARGET menuart)
  return()
endif()
find_file(VELMORA_MENU_FONT_REGULAR LiberationSans-Regular.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation NO_DEFAULT_PATH)
find_file(VELMORA_MENU_FONT_BOLD LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation NO_DEFAULT_PATH)
if(NOT VELMORA_MENU_FONT_REGULAR OR NOT VELMORA_MENU_FONT_BOLD)
  message(WARNING "resources: fonts-liberation2 is missing, the menus' fonts are not built")
  return()
endif()

set(menuUiOutputs ${bundle}/vluielementsHD.plist ${bundle}/vluielementsHD.png
  ${bundle}/LiberationSans-Regular.ttf ${bundle}/LiberationSans-Bold.ttf)
foreach(font menu_title menu_text menu_small menu_score)
  list(APPEND menuUiOutputs ${bundle}/${font}.fnt ${bundle}/${font}.png)
endforeach()
add_custom_command(OUTPUT ${menuUiOutputs}
  COMMAND ${CMAKE_COMMAND} -E env ${resgenEnv} $<TARGET_FILE:menuart> ui ${bundle}
          ${VELMORA_MENU_FONT_REGULAR} ${VELMORA_MENU_FONT_BOLD}
  DEPENDS menuart ${VELMORA_MENU_FONT_REGULAR} ${VELMORA_MENU_FONT_BOLD}
  COMMENT "Bundle: menu elements and fonts"
  VERBATIM)

set(menuGameInputs ${bundleOutputs})
add_custom_command(OUTPUT ${bundle}/vluigames.plist ${bundle}/vluigames.png
  COMMAND ${CMAKE_COMMAND} -E env ${resgenEnv} ALSOFT_DRIVERS=null VELMORA_DATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/menuart-data
          $<TARGET_FILE:menuart> games ${bundle} ${bundle} ${CMAKE_CURRENT_BINARY_DIR}/menuart-data
  DEPENDS menuart ${menuGameInputs}
  COMMENT "Bundle: game pictures of the menus"
  VERBATIM)
list(APPEND bundleOutputs ${menuUiOutputs} ${bundle}/vluigames.plist ${bundle}/vluigames.png)
