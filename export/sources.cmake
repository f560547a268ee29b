# The results text (file and clipboard) and the printable report: QtCore only.
target_sources(lapsmith_export PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ResultsText.h ${CMAKE_CURRENT_LIST_DIR}/ResultsText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Report.h ${CMAKE_CURRENT_LIST_DIR}/Report.cpp
)
