# The lap list: its row palette, the gradient and text helpers, and the list widget itself.
target_sources(lapsmith_ui_main PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LapListView.h
    ${CMAKE_CURRENT_LIST_DIR}/LapListView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapListViewPaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapListViewInput.cpp
)
target_sources(lapsmith_ui_main PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LapListHeader.h
    ${CMAKE_CURRENT_LIST_DIR}/LapListHeader.cpp
)
target_sources(lapsmith_ui_main PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LapListOptions.h
    ${CMAKE_CURRENT_LIST_DIR}/LapListOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapMenu.h
    ${CMAKE_CURRENT_LIST_DIR}/LapMenu.cpp
)
