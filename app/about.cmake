# The about box. The program's icon comes from the application's resources
# (app/res/tintara.qrc), linked in by whoever links this library.
add_library(tintara_about STATIC
  ${CMAKE_CURRENT_LIST_DIR}/about_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_dlg.h
  ${CMAKE_CURRENT_LIST_DIR}/about_dlg_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_dlg_template.h
)
target_include_directories(tintara_about PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tintara_about PUBLIC tintara_controls tintara_platform Qt6::Widgets)
set_target_properties(tintara_about PROPERTIES AUTOMOC ON)
