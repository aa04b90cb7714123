# Filling and showing the results list, against the search that feeds it.
if(NOT TARGET tintara_hitlist)
  message(STATUS "bench_results_view left out: the results list library is not part of this build")
  return()
endif()
tintara_add_bench(bench_results_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_view_bench.cpp
  LIBS tintara_hitlist tintara_core Qt6::Widgets)
