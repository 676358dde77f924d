# `make package`: a Debian package made by CPack from these install rules. Everything lands
# below /usr: the plug-in bundles where hosts look for system-wide plug-ins, the app and the
# renderer in bin, with the desktop entry, icons, man pages, README and copyright file.
include(GNUInstallDirs)

set(KORVANE_PACKAGE_NAME korvane)
set(KORVANE_PACKAGE_DOC "${CMAKE_INSTALL_DATADIR}/doc/${KORVANE_PACKAGE_NAME}")
set(KORVANE_PACKAGE_FILES "${CMAKE_BINARY_DIR}/packaging")
set(KORVANE_ICON_SIZES 48 128 256)

find_program(KORVANE_HELP2MAN help2man)
find_program(KORVANE_GZIP gzip)
if(NOT KORVANE_HELP2MAN OR NOT KORVANE_GZIP)
  message(STATUS "help2man or gzip not found: no `make package` (scripts/bootstrap installs them)")
  return()
endif()

# Files made from the built programs: the renderer's man page from its own --help, the icons
# drawn by the artwork tool, and the compressed changelog and man page Debian wants.
set(KORVANE_RENDER_MAN "${KORVANE_PACKAGE_FILES}/korvane-render.1.gz")
# The man page comes from the native build's renderer where one stands in for a cross build's,
# else from the build's own, which a cross build runs under the emulator.
korvane_build_tool(KORVANE_RENDER_TOOL korvane-render)
set(KORVANE_RENDER_FOR_HELP "${KORVANE_RENDER_COMMAND}")
if(KORVANE_NATIVE_BUILD)
  set(KORVANE_RENDER_FOR_HELP $<TARGET_FILE:${KORVANE_RENDER_TOOL}>)
endif()
add_custom_command(OUTPUT "${KORVANE_RENDER_MAN}"
  COMMAND "${KORVANE_HELP2MAN}" --no-info --section=1 --version-string=${PROJECT_VERSION}
    "--name=put an audio file through the Korvane tape echo" --output=korvane-render.1
    "--include=${CMAKE_SOURCE_DIR}/packaging/korvane-render.h2m" "${KORVANE_RENDER_FOR_HELP}"
  COMMAND "${KORVANE_GZIP}" -9nf korvane-render.1
  WORKING_DIRECTORY "${KORVANE_PACKAGE_FILES}"
  DEPENDS ${KORVANE_RENDER_TOOL} "${CMAKE_SOURCE_DIR}/packaging/korvane-render.h2m"
  VERBATIM)

set(KORVANE_PACKAGE_OUTPUTS "${KORVANE_RENDER_MAN}")
foreach(source korvane.1 changelog)
  set(out "${KORVANE_PACKAGE_FILES}/${source}.gz")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${KORVANE_GZIP}" -9nc "${CMAKE_SOURCE_DIR}/packaging/${source}" > "${out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/${source}")
  list(APPEND KORVANE_PACKAGE_OUTPUTS "${out}")
endforeach()

korvane_build_tool(KORVANE_ARTWORK_TOOL korvane-artwork)
foreach(size ${KORVANE_ICON_SIZES})
  set(out "${KORVANE_PACKAGE_FILES}/icons/${size}x${size}/apps/korvane.png")
  file(MAKE_DIRECTORY "${KORVANE_PACKAGE_FILES}/icons/${size}x${size}/apps")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${KORVANE_ARTWORK_TOOL} --icon ${size} "${out}"
    DEPENDS ${KORVANE_ARTWORK_TOOL}
    VERBATIM)
  list(APPEND KORVANE_PACKAGE_OUTPUTS "${out}")
endforeach()
add_custom_target(korvane-package-files ALL DEPENDS ${KORVANE_PACKAGE_OUTPUTS})

# The bundles come as the build left them, in lib/ itself rather than a multiarch folder, since
# that is where hosts look.
foreach(format VST3 LV2)
  string(TOLOWER ${format} dir)
  install(DIRECTORY "${KORVANE_ARTEFACTS}/${format}/Korvane.${dir}"
    DESTINATION "lib/${dir}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
install(DIRECTORY "${KORVANE_ARTEFACTS}/${KORVANE_VST3_PRESETS}/"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/NORVE AUDIO/Korvane"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS korvane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(PROGRAMS $<TARGET_FILE:Korvane_Standalone> DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME korvane)
# Every binary stripped as Debian strips them; CPack's own stripping reaches only targets.
set(KORVANE_ELF_FILES "${CMAKE_INSTALL_BINDIR}/korvane" "${CMAKE_INSTALL_BINDIR}/korvane-render"
  "lib/vst3/Korvane.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux/$<TARGET_FILE_NAME:Korvane_VST3>"
  "lib/lv2/Korvane.lv2/$<TARGET_FILE_NAME:Korvane_LV2>")
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(f ${KORVANE_ELF_FILES})
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${f}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()")

install(FILES packaging/korvane.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size ${KORVANE_ICON_SIZES})
  install(FILES "${KORVANE_PACKAGE_FILES}/icons/${size}x${size}/apps/korvane.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${KORVANE_RENDER_MAN}" "${KORVANE_PACKAGE_FILES}/korvane.1.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md packaging/copyright DESTINATION "${KORVANE_PACKAGE_DOC}")
install(FILES "${KORVANE_PACKAGE_FILES}/changelog.gz" DESTINATION "${KORVANE_PACKAGE_DOC}"
  RENAME changelog.Debian.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "NORVE AUDIO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-head tape echo with spring reverb (VST3, LV2, app)")
set(CPACK_PACKAGE_DESCRIPTION "Korvane is an audio effect plug-in: a three-head tape echo machine with a
built-in spring reverb, twelve head and reverb modes, tempo sync, wow and
flutter, tape wear, ducking and 40 factory presets.
.
This package holds the VST3 and LV2 plug-ins, the standalone app (korvane)
and a command-line renderer (korvane-render) that puts audio files through
the same processor.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "NORVE AUDIO <packages@korvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for its target, which dpkg on the build machine does not name.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# The framework opens the X libraries at run time, so no binary names them and dpkg-shlibdeps
# cannot find them: the windows need X11 and Xext, the rest only refine them; JACK, opened the
# same way, is where the standalone app plays when a server runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1, libjack-jackd2-0 | libjack-0.125")
include(CPack)
