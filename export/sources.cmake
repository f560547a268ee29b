# The results text (file and clipboard), the printable report and the lap exports: QtCore only.
target_sources(lapsmith_export PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ResultsText.h ${CMAKE_CURRENT_LIST_DIR}/ResultsText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Report.h ${CMAKE_CURRENT_LIST_DIR}/Report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapExport.h ${CMAKE_CURRENT_LIST_DIR}/LapExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapImport.h ${CMAKE_CURRENT_LIST_DIR}/LapImport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportCommand.h ${CMAKE_CURRENT_LIST_DIR}/ExportCommand.cpp
)
