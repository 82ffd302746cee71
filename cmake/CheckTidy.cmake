# Fails when clang-tidy's checks (.clang-tidy) find a fault in a source of the build:
#   cmake -DROOT=<source folder> -DBUILD=<build folder with compile_commands.json>
#         -DRUN_CLANG_TIDY=<run-clang-tidy> [-DJOBS=<n>] -P CheckTidy.cmake
# Every translation unit of the build under the code folders is read, with the headers it
# includes from them; the faults are named file by file.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${BUILD}/compile_commands.json)
  message(FATAL_ERROR "No ${BUILD}/compile_commands.json: configure with "
                      "CMAKE_EXPORT_COMPILE_COMMANDS=ON (the release preset does)")
endif()
if(NOT JOBS)
  set(JOBS 4)
endif()
set(folders app arranged base bench cli conversion fuzz midi player plain report settings
            songfile tests ui)
list(JOIN folders "|" alternatives)
execute_process(COMMAND ${RUN_CLANG_TIDY} -quiet -j ${JOBS} -p ${BUILD}
                        "^${ROOT}/(${alternatives})/"
                WORKING_DIRECTORY ${ROOT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
# run-clang-tidy colours its output whatever it is written to.
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" output "${output}")
string(REGEX MATCHALL "[^\n ]+:[0-9]+:[0-9]+: (warning|error): [^\n]+" faults "${output}")
list(REMOVE_DUPLICATES faults)
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "clang-tidy's checks fail:\n  ${faults}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang-tidy failed:\n${output}\n${errors}")
endif()
message(STATUS "clang-tidy's checks pass")
