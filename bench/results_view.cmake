# Filling and showing the results list, against the search that feeds it.
if(COMMAND tintara_add_bench)
  tintara_add_bench(bench_results_view
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_view_bench.cpp
    LIBS tintara_hitlist tintara_core Qt6::Widgets)
else()
  add_executable(bench_results_view ${CMAKE_CURRENT_LIST_DIR}/results_view_bench.cpp)
  target_link_libraries(bench_results_view PRIVATE
    tintara_hitlist tintara_core Qt6::Widgets benchmark::benchmark)
endif()
