# Runs one benchmark (BENCH) at its smallest size, as its CTest test: it passes when the program
# ends with exit code 0 and its output matches FIGURES, the lines it ends with. Times are not
# looked at. cmake -DBENCH=<program> -DFIGURES=<regex> -P RunSmallest.cmake
execute_process(COMMAND ${BENCH} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE log)
message("${output}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${BENCH} ended with ${result}; its log:\n${log}")
endif()
if(NOT output MATCHES "${FIGURES}")
  message(FATAL_ERROR "${BENCH} ended without its figures (${FIGURES}); its log:\n${log}")
endif()
