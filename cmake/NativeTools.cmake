# The programs the build runs of its own: the framework's LV2 and VST3 metadata helpers, the
# preset writer, the artwork tool and the renderer (for its man page). A cross build runs them
# under the emulator; where KORVANE_NATIVE_BUILD names a native build of this tree, that build's
# programs run instead, so that the package's metadata and presets are the x86-64 package's byte
# for byte (the arm64 preset writer puts a few values a float step apart). What they write
# describes the plug-in, not the machine.
set(KORVANE_NATIVE_BUILD "" CACHE PATH "A native build of this tree whose programs a cross build runs")

if(KORVANE_NATIVE_BUILD)
  if(NOT CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "KORVANE_NATIVE_BUILD is for cross builds only")
  endif()
  get_filename_component(KORVANE_NATIVE_BUILD "${KORVANE_NATIVE_BUILD}" ABSOLUTE)
  set(native_cache "${KORVANE_NATIVE_BUILD}/CMakeCache.txt")
  if(EXISTS "${native_cache}")
    file(STRINGS "${native_cache}" native_source REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  endif()
  if(NOT native_source STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${CMAKE_SOURCE_DIR}")
    message(FATAL_ERROR "${KORVANE_NATIVE_BUILD} is no build of ${CMAKE_SOURCE_DIR}: configure and build it first")
  endif()

  # The framework adds its helper targets only where none of that name exists; these stand-ins
  # run the native helpers on the native build's copy of the plug-in.
  foreach(format lv2 vst3)
    set(stand_in "${CMAKE_BINARY_DIR}/native-helpers/juce_${format}_helper")
    file(GENERATE OUTPUT "${stand_in}"
      CONTENT "#!/bin/sh\nexec \"${CMAKE_SOURCE_DIR}/scripts/native-metadata\" ${format} \"${CMAKE_BINARY_DIR}\" \"${KORVANE_NATIVE_BUILD}\" \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    add_executable(juce_${format}_helper IMPORTED GLOBAL)
    set_target_properties(juce_${format}_helper PROPERTIES IMPORTED_LOCATION "${stand_in}")
  endforeach()
endif()

# korvane_build_tool(VAR TARGET): VAR names what to run for the program TARGET during the build.
function(korvane_build_tool var target)
  if(NOT KORVANE_NATIVE_BUILD)
    set(${var} ${target} PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET native::${target})
    add_executable(native::${target} IMPORTED GLOBAL)
    set_target_properties(native::${target} PROPERTIES IMPORTED_LOCATION "${KORVANE_NATIVE_BUILD}/bin/${target}")
  endif()
  set(${var} native::${target} PARENT_SCOPE)
endfunction()
