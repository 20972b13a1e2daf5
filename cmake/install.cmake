# What `cmake --install` puts where (GNUInstallDirs, under CMAKE_INSTALL_PREFIX
# and DESTDIR), the pieces the build makes for it (icons, man pages, desktop
# entries), and the .deb and .tgz packages (cpack -G DEB, cpack -G TGZ).

set(suite_programs brenna quillo dorvex talpin)
set(suite_icon_sizes 48 128 256)
set(suite_man_section 6)
set(suite_made ${CMAKE_BINARY_DIR}/install-files)

set(brenna_comment "A wireframe aircraft over streaming random relief")
set(quillo_comment "A ground of square cells with wireframe objects and hidden lines removed")
set(dorvex_comment "A flight over a fractal landscape with a mini-map")
set(talpin_comment "Streaming random relief seen from above")
# The AppStream entries (DATADIR/metainfo/ID.metainfo.xml), for software
# centres: a reverse-DNS prefix of the ids, and each program's paragraph.
set(suite_metainfo_prefix io.github.vesa_suite)
set(brenna_description "A wireframe aircraft model, drawn with back-face culling over a net of random relief that streams toward you. The keys roll, pitch and move the aircraft, pick out single faces and slide the ground.")
set(quillo_description "A flat ground of square cells dotted with small wireframe objects, seen from an eye that turns and travels; hidden lines are removed by a floating horizon, and a status line shows the view angle and the position within a cell.")
set(dorvex_description "A flight over a landscape made anew at every start, drawn each frame as a hidden-line mesh, with a mini-map, a heading needle and a frames-per-second counter. The mouse steers.")
set(talpin_description "The streaming random relief of brenna on its own, seen from above, with its own line modes, for a fixed run of 30,000 frames. The arrow keys and the mouse move it.")
# The day this version was made (not the day of the build, so that two
# builds of one version write the same file).
set(METAINFO_DATE 2027-01-02)
# The input that loads the grey palette, so that the icon's picture shows.
set(dorvex_icon_input "1 down F1\n1 up F1\n")
set(suite_icon_input "1 down F1\n3 up F1\n")
set(suite_icon_frame 30)
# The square of each screenshot an icon shows (X Y SIDE), chosen so that
# each is told apart at 48 pixels: brenna's aircraft against the net,
# quillo's pyramids, dorvex's landscape under its sky, talpin's fan of relief
# toward its vanishing point; and the gain, in tenths at 48 pixels, that
# brings back lines a pixel wide (less at the larger sizes, which shrink
# the picture less).
set(brenna_icon_square 220 150 340)
set(brenna_icon_gain 50)
set(quillo_icon_square 600 150 420)
set(quillo_icon_gain 60)
set(dorvex_icon_square 100 200 400)
set(dorvex_icon_gain 12)
set(talpin_icon_square 0 0 520)
set(talpin_icon_gain 60)

foreach(program ${suite_programs})
  set(made ${suite_made}/${program})
  file(MAKE_DIRECTORY ${made})

  # The icon: the program's own screenshot, its centred square scaled down.
  set(input ${suite_icon_input})
  if(DEFINED ${program}_icon_input)
    set(input ${${program}_icon_input})
  endif()
  file(WRITE ${made}/icon-input.txt "${input}")
  set(icons "")
  set(scale_commands "")
  foreach(size ${suite_icon_sizes})
    list(APPEND icons ${made}/${size}/${program}.png)
    math(EXPR gain "${${program}_icon_gain} * 48 / ${size}")
    if(gain LESS 10)
      set(gain 10)
    endif()
    math(EXPR gain_whole "${gain} / 10")
    math(EXPR gain_tenths "${gain} % 10")
    list(APPEND scale_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/${size}
                               COMMAND make_icon ${made}/screenshot.png ${size} ${made}/${size}/${program}.png
                                       ${${program}_icon_square} ${gain_whole}.${gain_tenths})
  endforeach()
  add_custom_command(
    OUTPUT ${icons}
    COMMAND ${program} --headless --frames ${suite_icon_frame} --input ${made}/icon-input.txt
            --screenshot last:${made}/screenshot.png
    ${scale_commands}
    DEPENDS ${program} make_icon ${made}/icon-input.txt
    WORKING_DIRECTORY ${made}
    COMMENT "Making ${program}'s icons from its screenshot"
    VERBATIM)

  # The man page, from the program's --help and --version; installed
  # compressed, as Debian keeps man pages (-n: no name or time stamp inside).
  set(man ${made}/${program}.${suite_man_section})
  set(see_also "")
  foreach(other ${suite_programs})
    if(NOT other STREQUAL program)
      list(APPEND see_also "${other}(${suite_man_section})")
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${man} ${man}.gz
    COMMAND help_to_man $<TARGET_FILE:${program}> ${suite_man_section} ${man} ${see_also}
    COMMAND gzip -9nkf ${man}
    DEPENDS ${program} help_to_man
    COMMENT "Writing ${program}'s man page from its --help"
    VERBATIM)

  set(DESKTOP_PROGRAM ${program})
  string(SUBSTRING ${program} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${program} 1 -1 rest)
  set(DESKTOP_NAME "${first}${rest}")
  set(DESKTOP_COMMENT ${${program}_comment})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.desktop.in ${made}/${program}.desktop @ONLY)
  set(METAINFO_ID ${suite_metainfo_prefix}.${program})
  set(METAINFO_DESCRIPTION ${${program}_description})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.metainfo.xml.in ${made}/${METAINFO_ID}.metainfo.xml @ONLY)

  add_custom_target(${program}_install_files ALL DEPENDS ${icons} ${man}.gz)

  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${made}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${made}/${METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${suite_man_section})
  foreach(size ${suite_icon_sizes})
    install(FILES ${made}/${size}/${program}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endforeach()

install(TARGETS platform_window LIBRARY DESTINATION ${SUITE_INSTALL_MODULE_DIR})
install(FILES ${SUITE_DATA_DIR}/X29.geo ${SUITE_DATA_DIR}/sin.tab ${SUITE_DATA_DIR}/cos.tab
        DESTINATION ${SUITE_INSTALL_DATA_DIR})
install(TARGETS suite_video LIBRARY DESTINATION ${SUITE_INSTALL_MODULE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${SUITE_INSTALL_DOC_DIR})

# Packages. Debian names take no underscore: the package is vesa-suite.
set(CPACK_PACKAGE_NAME vesa-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vesa_suite authors")
# The packager names themselves when configuring: -DSUITE_PACKAGE_MAINTAINER="Name <address>".
set(SUITE_PACKAGE_MAINTAINER "vesa_suite packager <packager@localhost>" CACHE STRING
    "The .deb's Maintainer field: whoever builds and hands out the package")
set(CPACK_PACKAGE_CONTACT "${SUITE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Four real-time DOS graphics programs on a stand-in machine")
set(CPACK_PACKAGE_DESCRIPTION
    "brenna, quillo, dorvex and talpin draw 256-colour VESA pictures with the processor alone, in a window or headless.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field until the suite has a home page.
# cpack --config CPackSourceConfig.cmake: the sources without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "/out/")
include(CPack)
