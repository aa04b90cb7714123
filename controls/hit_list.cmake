# The search results list: a model over the hits and a view that keeps
# nothing per row.
add_library(tintara_hitlist STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hit_list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hit_list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hit_list_model.h
  ${CMAKE_CURRENT_LIST_DIR}/hit_list_view.h
)
target_include_directories(tintara_hitlist PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tintara_hitlist PUBLIC Qt6::Widgets tintara_core)
set_target_properties(tintara_hitlist PROPERTIES AUTOMOC ON)
