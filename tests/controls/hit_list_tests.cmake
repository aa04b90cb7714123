tintara_add_test(tintara_hitlist_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_list_test.cpp
  LIBS tintara_hitlist tintara_qt_test_main)
