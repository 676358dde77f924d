# The plug-in. Its shared-code target `Korvane` compiles the JUCE modules once
# together with the processor, the editor and the presets; the format wrappers,
# the renderer, the tools and the tests all link that one library.
if(APPLE)
  set(KORVANE_FORMATS AU VST3 Standalone)
else()
  set(KORVANE_FORMATS VST3 LV2 Standalone)
endif()

set(KORVANE_LV2_URI "urn:norve-audio:korvane")
# The framework is used under its AGPLv3 terms, so the plug-in is offered under them too.
set(KORVANE_LICENSE_URI "https://spdx.org/licenses/AGPL-3.0-or-later")

juce_add_plugin(Korvane
  PRODUCT_NAME "Korvane"
  COMPANY_NAME "NORVE AUDIO"
  DESCRIPTION "Three-head tape echo with a spring reverb"
  BUNDLE_ID "audio.norve.korvane"
  PLUGIN_MANUFACTURER_CODE Nrva
  PLUGIN_CODE Krvn
  FORMATS ${KORVANE_FORMATS}
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  VST3_CATEGORIES Fx Delay Reverb
  AU_MAIN_TYPE kAudioUnitType_Effect
  LV2URI "${KORVANE_LV2_URI}"
  COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB KORVANE_PLUGIN_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/plugin/processor/*.cpp"
  "${CMAKE_SOURCE_DIR}/plugin/editor/*.cpp"
  "${CMAKE_SOURCE_DIR}/plugin/standalone/*.cpp"
  "${CMAKE_SOURCE_DIR}/ui/*.cpp"
  "${CMAKE_SOURCE_DIR}/presets/*.cpp")
target_sources(Korvane PRIVATE ${KORVANE_PLUGIN_SOURCES})
# The JUCE modules compile inside this target, so the warnings go on the project's sources alone.
set_source_files_properties(${KORVANE_PLUGIN_SOURCES} PROPERTIES
  COMPILE_OPTIONS "$<TARGET_PROPERTY:korvane_warnings,INTERFACE_COMPILE_OPTIONS>")

target_compile_definitions(Korvane PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_LV2=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  "JucePlugin_LV2URI=\"${KORVANE_LV2_URI}\""
  "JucePlugin_LV2PluginClass=\"lv2:DelayPlugin\""
  "JucePlugin_LV2License=\"${KORVANE_LICENSE_URI}\"")

# JACK for the standalone app: the framework opens libjack at run time, so the header is all the
# build needs and the app runs without JACK installed. The app's own start-up, which asks for
# JACK first, lives in plugin/standalone/; only the standalone target pulls it from the library.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_path(KORVANE_JACK_INCLUDE jack/jack.h)
  if(NOT KORVANE_JACK_INCLUDE)
    message(FATAL_ERROR "jack/jack.h not found: install libjack-jackd2-dev (scripts/bootstrap does)")
  endif()
  target_compile_definitions(Korvane PUBLIC JUCE_JACK=1)
endif()
target_compile_definitions(Korvane_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

target_include_directories(Korvane PUBLIC "${CMAKE_SOURCE_DIR}")

# Debian's framework source leaves out its copies of the FLAC and Ogg Vorbis codecs and builds on the
# system's libraries instead; the renderer reads and writes through them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(Korvane PRIVATE PkgConfig::KORVANE_CODECS)

target_link_libraries(Korvane
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_cryptography
    juce::juce_gui_basics
  PUBLIC
    korvane_engine
    juce::juce_recommended_config_flags)

# Consumers outside the plug-in (renderer, tools, tests) see the module headers
# with the same definitions the library was compiled with.
add_library(korvane_plugin INTERFACE)
target_link_libraries(korvane_plugin INTERFACE Korvane)
target_include_directories(korvane_plugin INTERFACE $<TARGET_PROPERTY:Korvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(korvane_plugin INTERFACE $<TARGET_PROPERTY:Korvane,COMPILE_DEFINITIONS>)

# Only the format entry points leave the plug-in binaries: the standard library's
# templates and unique symbols stay inside, so two JUCE plug-ins in one host never collide.
if(NOT APPLE)
  foreach(format VST3 LV2)
    target_link_options(Korvane_${format} PRIVATE "LINKER:--version-script=${CMAKE_SOURCE_DIR}/cmake/PluginExports.map")
  endforeach()
endif()

set(KORVANE_ARTEFACTS "${CMAKE_BINARY_DIR}/Korvane_artefacts/$<CONFIG>")

# The factory presets for hosts' own preset menus, made by tools/hostpresets: written into the
# LV2 bundle after the framework's helper has written its manifest, and as .vstpreset files in
# a folder laid out as the one hosts search.
set(KORVANE_VST3_PRESETS "VST3/presets/NORVE AUDIO/Korvane")
korvane_build_tool(KORVANE_HOST_PRESETS_TOOL korvane-host-presets)
foreach(format LV2 VST3)
  add_dependencies(Korvane_${format} korvane-host-presets)
  # A changed generator writes the presets again, as a changed plug-in does.
  set_property(TARGET Korvane_${format} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${KORVANE_HOST_PRESETS_TOOL}>)
endforeach()
add_custom_command(TARGET Korvane_LV2 POST_BUILD
  COMMAND ${KORVANE_HOST_PRESETS_TOOL} --lv2 "${KORVANE_ARTEFACTS}/LV2/Korvane.lv2" VERBATIM)
add_custom_command(TARGET Korvane_VST3 POST_BUILD
  COMMAND ${KORVANE_HOST_PRESETS_TOOL} --vst3 "${KORVANE_ARTEFACTS}/${KORVANE_VST3_PRESETS}" VERBATIM)

# The panel artwork, drawn by tools/artwork (`make artwork`), compiled into the plug-in.
juce_add_binary_data(RidoZezeArt NAMESPACE RidoZezeArt HEADER_NAME RidoZezeArt.h SOURCES
  "${CMAKE_SOURCE_DIR}/resources/panel_bg.jpg"
  "${CMAKE_SOURCE_DIR}/resources/knob_big.png"
  "${CMAKE_SOURCE_DIR}/resources/knob_shadow.png"
  "${CMAKE_SOURCE_DIR}/resources/logo_yellow.png"
  "${CMAKE_SOURCE_DIR}/resources/name_logo.png")
target_link_libraries(Korvane PRIVATE RidoZezeArt)
