tintara_add_test(tintara_about_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_dlg_test.cpp ${PROJECT_SOURCE_DIR}/app/res/tintara.qrc
  LIBS tintara_about tintara_qt_test_main)
set_target_properties(tintara_about_tests PROPERTIES AUTORCC ON)
