# Fails on an include that reaches up or across the library layers:
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
# Every library puts the project root on its include path, so the compiler would accept
# "core/..." in songfile; this check is what keeps the layers one-way.
cmake_minimum_required(VERSION 3.25)

# The project's include roots, and what each folder may include from them. The version
# header ("tessivar/version.h") is for the two front ends only.
set(roots base songfile player core cli ui tessivar)
set(allowed_base base)
set(allowed_songfile base songfile)
set(allowed_player base songfile player)
set(allowed_core base songfile player core)
set(allowed_cli base songfile player core cli tessivar)
set(allowed_ui base songfile player core ui tessivar)
set(allowed_app ui)
set(allowed_support "")  # the test helpers stand alone

# A folder's layer; the tests, benchmarks and fuzz target are held to the layer they test.
set(folders base songfile player core cli ui app bench fuzz
            tests/support tests/songfile tests/player tests/core tests/cli tests/ui)
set(layer_bench ui)  # the preview benchmark measures the window's model
set(layer_fuzz core)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers.cmake: pass -DROOT=<source folder>")
endif()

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
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the layering (base <- songfile <- player <- core <- cli, ui):"
                      "${violations}")
endif()
