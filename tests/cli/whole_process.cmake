# tessivar-convert run as a whole process, with no shell in between: exit status, what it
# prints, the file it writes. The parsing and conversion themselves are tested in process.
#   cmake -DCONVERT=<program> -DCASE=<case> -DWORK_DIR=<scratch folder> -DMIDI=<a MIDI file>
#         -DVERSION=<the version --version prints>
#         [-DEMULATOR=<runner for a cross-built program>] [-DWINDOWS=ON] -P whole_process.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_convert)
  execute_process(COMMAND ${EMULATOR} "${CONVERT}" ${ARGN}
                  WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# The separator the program puts between a folder and a song's name.
set(sep "/")
if(WINDOWS)
  set(sep "\\")
endif()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${CASE}: ${what} is [${actual}], expected [${expected}]")
  endif()
endfunction()

if(CASE STREQUAL "version")
  run_convert(--version)
  expect("exit status" "${status}" 0)
  expect("output" "${out}" "${VERSION}\n")
  expect("error output" "${err}" "")
elseif(CASE STREQUAL "convert")
  file(COPY_FILE "${MIDI}" "${WORK_DIR}/in.mid")
  run_convert(in.mid)
  expect("exit status" "${status}" 0)
  expect("output" "${out}" "in.mid → output${sep}in.uge\n")
  expect("error output" "${err}" "")
  file(SIZE "${WORK_DIR}/output/in.uge" size)
  expect("song size" "${size}" 68102)
elseif(CASE STREQUAL "usage_error")
  run_convert(in.mid --p1-threshold 55)
  expect("exit status" "${status}" 2)
  expect("output" "${out}" "")
  expect("error output" "${err}"
         "tessivar-convert: Pulse 2 threshold must be lower than Pulse 1 threshold.\n")
elseif(CASE STREQUAL "names_beyond_ascii")
  # The arguments as the system passes them, a name beyond ASCII and folders with spaces.
  file(MAKE_DIRECTORY "${WORK_DIR}/My Songs")
  file(COPY_FILE "${MIDI}" "${WORK_DIR}/My Songs/Café.mid")
  run_convert("My Songs/Café.mid" -o "Song Folder/")
  expect("exit status" "${status}" 0)
  expect("output" "${out}" "My Songs/Café.mid → Song Folder${sep}Café.uge\n")
  expect("error output" "${err}" "")
  file(SIZE "${WORK_DIR}/Song Folder/Café.uge" size)
  expect("song size" "${size}" 68102)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
