# Fails on an include that reaches up or across the library layers:
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
# Every library puts the project root on its include path, so the compiler would accept
# "conversion/..." in songfile; this check is what keeps the layers one-way.
cmake_minimum_required(VERSION 3.25)

# The project's include roots, and what each folder may include from them. The version
# header ("tessivar/version.h") is for the two front ends only.
set(roots base songfile player midi settings report plain arranged conversion cli ui tessivar)
set(allowed_base base)
set(allowed_songfile base songfile)
set(allowed_player base songfile player)
# Reading a MIDI file knows nothing of songs, and the settings nothing of MIDI.
set(allowed_midi base midi)
set(allowed_settings base settings)
set(allowed_report base songfile report)
# The two conversions stand side by side and never include each other.
set(allowed_plain base songfile midi settings plain)
set(allowed_arranged base songfile midi settings report arranged)
set(allowed_conversion base songfile midi settings report plain arranged conversion)
# The front ends call the entry point with the settings and show its report; they use the song
# model and the player for writing and listening. The window's preview also draws the file's
# own notes, so it reads the performance.
set(allowed_cli base songfile player settings report conversion cli tessivar)
set(allowed_ui base songfile player midi settings report conversion ui tessivar)
set(allowed_app ui)
set(allowed_support "")  # the test helpers stand alone
# The quality tools and the arranged conversion's tests: conversions heard through the player.
set(allowed_quality base songfile player midi settings report plain arranged conversion)
# The benchmarks time each conversion on its own and the window's preview model.
set(allowed_bench base songfile player midi settings report plain arranged conversion ui)

# A folder's layer; the tests, benchmarks and fuzz target are held to the layer they test.
set(folders base songfile player midi settings report plain arranged conversion cli ui app
            bench fuzz
            tests/support tests/songfile tests/player tests/midi tests/settings tests/plain
            tests/arranged tests/conversion tests/quality tests/cli tests/ui)
set(layer_fuzz conversion)
set(layer_tests/arranged quality)

# Within the window: each part in its sub-folder of ui/ (form, preview, parts, batch) builds on
# the shared pieces at the top of ui/ and on itself only, never on another part nor on the
# window that connects them (app.h, start.h). The shared pieces include no part.
set(ui_parts form preview parts batch)
set(ui_window app start)
set(ui_shared builders constants platform theme widgets wait)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake: pass -DROOT=<source folder>")
endif()

# Sets `result` to whether the window file `file` may include the window header `header`.
function(ui_include_allowed file header result)
  set(${result} TRUE PARENT_SCOPE)
  string(REGEX MATCH "^ui/([^/]+)/" file_part "${file}")
  set(file_part "${CMAKE_MATCH_1}")
  string(REGEX MATCH "^ui/([^/]+)/" header_part "${header}")
  set(header_part "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^ui/([^/.]+)\\..*$" "\\1" header_top "${header}")
  string(REGEX REPLACE "^ui/([^/.]+)\\..*$" "\\1" file_top "${file}")
  if(file_part)
    # A part: the shared pieces and itself.
    if((header_part AND NOT header_part STREQUAL file_part) OR header_top IN_LIST ui_window)
      set(${result} FALSE PARENT_SCOPE)
    endif()
  elseif(file_top IN_LIST ui_shared)
    if(header_part OR header_top IN_LIST ui_window)
      set(${result} FALSE PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(violations "")
foreach(folder IN LISTS folders)
  if(DEFINED layer_${folder})
    set(layer ${layer_${folder}})
  else()
    string(REGEX REPLACE "^tests/" "" layer "${folder}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" top "${header}")
      if(top IN_LIST roots AND NOT top IN_LIST allowed_${layer})
        string(APPEND violations "\n  ${file} includes ${header}")
      endif()
      if(file MATCHES "^ui/" AND header MATCHES "^ui/")
        ui_include_allowed("${file}" "${header}" ok)
        if(NOT ok)
          string(APPEND violations "\n  ${file} includes ${header}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the layering (base <- songfile, midi, settings <- report <- "
                      "plain, arranged <- conversion <- cli, ui; player under the front ends):"
                      "${violations}")
endif()
