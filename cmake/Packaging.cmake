# `make package`: a Debian package with the VST3 and its preset files, the LV2, the Standalone, the renderer and its manual
# page, a desktop entry and an icon.
install (DIRECTORY "${TOLVIN_ARTEFACTS}/VST3/${TOLVIN_PRODUCT_NAME}.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${TOLVIN_ARTEFACTS}/LV2/${TOLVIN_PRODUCT_NAME}.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The factory presets in the system-wide folder where VST3 hosts look for preset files.
install (DIRECTORY "${TOLVIN_VST3_PRESETS_DIR}/" DESTINATION "share/vst3/presets/${ORVANE_COMPANY_NAME}/${TOLVIN_PRODUCT_NAME}")
install (PROGRAMS "${TOLVIN_ARTEFACTS}/Standalone/${TOLVIN_PRODUCT_NAME}" DESTINATION bin RENAME the-tolvin)
install (TARGETS tolvin-render RUNTIME DESTINATION bin)
install (FILES packaging/the-tolvin.desktop DESTINATION share/applications)

# Installs `file` compressed as Debian wants it (gzip -9n: best compression, no time stamp) into `destination`.
function (tolvin_gzip_for_package file destination)
    get_filename_component (name "${file}" NAME)
    set (compressed "${file}.gz")
    add_custom_command (OUTPUT "${compressed}"
                        COMMAND gzip -9nkf "${file}"
                        DEPENDS "${file}"
                        COMMENT "Compressing ${name} for the package"
                        VERBATIM)
    add_custom_target ("tolvin-package-${name}" ALL DEPENDS "${compressed}")
    install (FILES "${compressed}" DESTINATION "${destination}")
endfunction ()

# The renderer's manual page, made from its own --help by help2man, so the two never disagree. Built by
# `make package` (target tolvin-render-man), since it runs the tool; in a cross tree through the
# emulator (TOLVIN_RENDER_COMMAND), so the page still comes from the binary it describes.
find_program (TOLVIN_HELP2MAN help2man)
set (TOLVIN_RENDER_MAN "${CMAKE_BINARY_DIR}/man/tolvin-render.1.gz")
if (TOLVIN_HELP2MAN)
    add_custom_command (
        OUTPUT "${TOLVIN_RENDER_MAN}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND "${TOLVIN_HELP2MAN}" --no-info --section=1 --version-string=${PROJECT_VERSION}
                "--name=render audio files through The Tolvin" "--source=${ORVANE_COMPANY_NAME}"
                --output=${CMAKE_BINARY_DIR}/man/tolvin-render.1 "${TOLVIN_RENDER_COMMAND}"
        COMMAND gzip -9nf "${CMAKE_BINARY_DIR}/man/tolvin-render.1"
        DEPENDS tolvin-render
        COMMENT "Manual page of tolvin-render"
        VERBATIM)
    add_custom_target (tolvin-render-man DEPENDS "${TOLVIN_RENDER_MAN}")
endif ()
install (FILES "${TOLVIN_RENDER_MAN}" DESTINATION share/man/man1 OPTIONAL)

# The application's manual page, written by hand (it has no --help to make one from); gzip -n keeps
# the package reproducible.
set (TOLVIN_APP_MAN "${CMAKE_BINARY_DIR}/man/the-tolvin.1")
configure_file (packaging/the-tolvin.1.in "${TOLVIN_APP_MAN}" @ONLY)
tolvin_gzip_for_package ("${TOLVIN_APP_MAN}" share/man/man1)

# What Debian asks of every package: its changelog, and a copyright file in the machine-readable
# format naming every licence of what ships. The embedded typeface's copyright and licence come from
# its own Debian package when it is Manrope; the house faces would bring their own, which this file
# does not know yet (configure says so, and the package's copyright file then lacks them).
file (STRINGS packaging/changelog.in changelogHead LIMIT_COUNT 1)
if (NOT changelogHead MATCHES "^the-tolvin \\(${PROJECT_VERSION}\\) ")
    message (FATAL_ERROR "packaging/changelog.in starts with '${changelogHead}': add an entry for ${PROJECT_VERSION}")
endif ()
configure_file (packaging/changelog.in "${CMAKE_BINARY_DIR}/doc/changelog" @ONLY)
tolvin_gzip_for_package ("${CMAKE_BINARY_DIR}/doc/changelog" share/doc/the-tolvin)

set (fontCopyright "/usr/share/doc/fonts-manrope/copyright")
set (TOLVIN_FONT_NAME "the embedded typeface")
set (TOLVIN_FONT_LICENSE "typeface-licence")
set (TOLVIN_FONT_COPYRIGHT "")
set (TOLVIN_FONT_LICENSE_TEXT "License: typeface-licence\n Not known to this build: see the typeface's own files.")
if (TOLVIN_FONT_REGULAR MATCHES "/Manrope-[^/]*$" AND EXISTS "${fontCopyright}")
    file (READ "${fontCopyright}" fontCopyrightText)
    string (REGEX MATCH "\nCopyright: [^\n]*\n( +[^\n]*\n)*" holders "${fontCopyrightText}")
    string (REGEX MATCH "\nLicense: OFL-1\\.1\n( [^\n]*\n)+" licenceText "${fontCopyrightText}")
    if (holders AND licenceText)
        string (REGEX REPLACE "^\nCopyright: " "" holders "${holders}")
        string (REGEX REPLACE "\n *" "\n" holders "${holders}")
        string (STRIP "${holders}" holders)
        string (REPLACE "\n" " (the Manrope typeface)\n           " holders "${holders}")
        set (TOLVIN_FONT_COPYRIGHT "\n           ${holders} (the Manrope typeface)")
        string (STRIP "${licenceText}" TOLVIN_FONT_LICENSE_TEXT)
        set (TOLVIN_FONT_NAME "Manrope")
        set (TOLVIN_FONT_LICENSE "OFL-1.1")
    endif ()
endif ()
if (NOT TOLVIN_FONT_LICENSE STREQUAL "OFL-1.1")
    message (WARNING "The package's copyright file knows the licence of Debian's Manrope only; add that of "
                     "${TOLVIN_FONT_REGULAR} to cmake/Packaging.cmake before shipping a package")
endif ()
configure_file (packaging/copyright.in "${CMAKE_BINARY_DIR}/doc/copyright" @ONLY)
install (FILES "${CMAKE_BINARY_DIR}/doc/copyright" DESTINATION share/doc/the-tolvin)
install (FILES src/resources/icon/the-tolvin.png DESTINATION share/icons/hicolor/256x256/apps)

# CPACK_STRIP_FILES only reaches install (TARGETS), so the three binaries copied above are stripped here.
install (CODE "set (TOLVIN_STRIP \"${CMAKE_STRIP}\")\nset (TOLVIN_PRODUCT_NAME \"${TOLVIN_PRODUCT_NAME}\")")
install (CODE [[
    if (CMAKE_INSTALL_DO_STRIP)
        set (root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        set (name "${TOLVIN_PRODUCT_NAME}")
        file (GLOB vst3Binary RELATIVE "${root}" "${root}/lib/vst3/${name}.vst3/Contents/*-linux/${name}.so")
        foreach (binary ${vst3Binary} "lib/lv2/${name}.lv2/lib${name}.so" "bin/the-tolvin")
            execute_process (COMMAND "${TOLVIN_STRIP}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${binary}"
                             COMMAND_ERROR_IS_FATAL ANY)
        endforeach ()
    endif ()
]])

set (CPACK_PACKAGE_NAME "the-tolvin")
set (CPACK_PACKAGE_VENDOR "${ORVANE_COMPANY_NAME}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Debian's style: the synopsis starts in lower case without an article, and no line of the
# description is longer than 80 columns.
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "creative drift processor plug-in (VST3, LV2, standalone)")
set (CPACK_PACKAGE_CONTACT "${ORVANE_COMPANY_NAME} <${ORVANE_SUPPORT_EMAIL}>")
set (CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The target's architecture, not the build machine's, so a cross build is labelled for what it runs on.
if (CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif ()
set (CPACK_DEBIAN_PACKAGE_SECTION "sound")
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANE_WEBSITE_BASE_URL}")
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above this as the synopsis line.
string (CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
     "The Tolvin adds slow, irregular pitch-and-timing drift, like worn vinyl or a\n"
     "tape transport, to mono or stereo audio, with a constant reported latency and\n"
     "click-free bypass. Five factory presets come with it, also as LV2 presets.")
set (CPACK_STRIP_FILES ON)
include (CPack)
