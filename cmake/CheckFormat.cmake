# Fails when a C++ source or header differs from the repository's .clang-format style:
#   cmake -DROOT=<source folder> -DCLANG_FORMAT=<clang-format> -P CheckFormat.cmake
# Every file under the code folders is read, so a file that is not yet committed is held to the
# style too. `clang-format -i` on the files it names mends them.
cmake_minimum_required(VERSION 3.25)

set(folders app arranged base bench cli conversion fuzz midi player plain report settings
            songfile tests ui)
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ROOT}
       ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(APPEND files ${found})
endforeach()
if(NOT files)
  message(FATAL_ERROR "No sources found under ${ROOT}")
endif()
list(SORT files)

# One run over every file; clang-format names each file that differs in its messages.
list(TRANSFORM files PREPEND ${ROOT}/ OUTPUT_VARIABLE paths)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file:${ROOT}/.clang-format
                        ${paths}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE messages)
set(unformatted "")
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error" faults "${messages}")
  foreach(fault IN LISTS faults)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${fault}")
    file(RELATIVE_PATH file ${ROOT} ${file})
    list(APPEND unformatted ${file})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "clang-format failed:\n${messages}")
  endif()
  list(JOIN unformatted "\n  " unformatted)
  set(unformatted "\n  ${unformatted}")
endif()
if(unformatted)
  message(FATAL_ERROR "Not in the .clang-format style (clang-format -i mends them):${unformatted}")
endif()
list(LENGTH files count)
message(STATUS "${count} sources in the .clang-format style")
