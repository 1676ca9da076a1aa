# What `cmake --install` puts where, besides the files assets/ installs itself (the aircraft
# picture, the icons, the desktop entry and the metainfo): the two programs, their manual pages
# and the package's copyright and change log. Tests, benchmarks and the build's own tools are
# never installed, so a plain `cmake --install` gives the same tree as the Debian package.

# The package's maintainer, also named in its change log. The address is a placeholder until
# the project has one of its own.
set(WINGLOAD_MAINTAINER "Wingload developers <wingload@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

foreach(program wingload wingload-sim)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# Compresses each build file into FILE.gz beside it, as Debian's policy wants manual pages and
# change logs: -n keeps the name and time stamp out, so the same input gives the same bytes.
find_program(WINGLOAD_GZIP gzip REQUIRED)
function(wl_gzip_files target)
    set(outputs)
    foreach(file ${ARGN})
        get_filename_component(name ${file} NAME)
        add_custom_command(OUTPUT ${file}.gz
            COMMAND ${WINGLOAD_GZIP} -9 -n -f -k ${file}
            DEPENDS ${file}
            COMMENT "Compressing ${name}"
            VERBATIM)
        list(APPEND outputs ${file}.gz)
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# The manual pages name the version and the data folder compiled into the program.
set(WINGLOAD_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})
foreach(page wingload.1 wingload-sim.1)
    configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
endforeach()
wl_gzip_files(manual_pages ${CMAKE_BINARY_DIR}/man/wingload.1 ${CMAKE_BINARY_DIR}/man/wingload-sim.1)
install(FILES ${CMAKE_BINARY_DIR}/man/wingload.1.gz ${CMAKE_BINARY_DIR}/man/wingload-sim.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright and the change log, in Debian's formats.
configure_file(${CMAKE_SOURCE_DIR}/cmake/deb/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
wl_gzip_files(change_log ${CMAKE_BINARY_DIR}/doc/changelog)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/deb/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/wingload)

# The web view as the build laid it out (web/CMakeLists.txt), where the shipped broker
# configuration's http_dir looks for it, and that configuration as an example to copy into
# /etc/mosquitto/conf.d (docs/mqtt.md).
install(DIRECTORY ${WL_WEB_VIEW_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wingload/web)
install(FILES ${CMAKE_SOURCE_DIR}/web/broker/mosquitto.conf ${CMAKE_SOURCE_DIR}/web/broker/acl
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/wingload/examples/mosquitto)
