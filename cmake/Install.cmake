# Install rules (GNUInstallDirs): the filter is a sysop tool, so it goes to
# sbin; its manual pages, gzip-compressed as Debian ships them, to man8 and
# man5; the sysop guide, the table of error locations and the examples (a
# normal board's configuration, a cron file) to the documentation; the daily
# held-mail report as a systemd service and timer with its settings file and
# start script. Nothing is installed into FBB's own directories: linking the
# filter into FBB's filter directory is the sysop's step (see msgsieve(8)),
# and so is enabling the timer.
install(TARGETS msgsieve RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

find_program(MSGSIEVE_GZIP gzip)
if(NOT MSGSIEVE_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual pages (Debian package gzip)")
endif()

# Compresses <source> into <output>.gz at build time. gzip -9n: best
# compression, no name and no time stamp in the header, so the result is the
# same from build to build. Packaging.cmake uses it for the Debian changelog.
function(msgsieve_gzip source output)
  add_custom_command(
    OUTPUT ${output}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
    COMMAND ${MSGSIEVE_GZIP} -9nf ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

# The manual pages are templates: their heading and the example of
# --version name the project's version, filled in here (man/<page> in the
# build tree, for `man -l`) and compressed into man/gz/.
set(_msgsieve_man_gz)
foreach(page msgsieve.8 msgsieve.cfg.5)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  msgsieve_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/gz/${page})
  list(APPEND _msgsieve_man_gz ${PROJECT_BINARY_DIR}/man/gz/${page}.gz)
  string(REGEX MATCH "[0-9]$" _section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_msgsieve_man_gz})

# The sysop guide is the README's section of that name; gzip-compressed, as
# Debian wants documents of more than 4 KiB.
set(_msgsieve_guide ${PROJECT_BINARY_DIR}/packaging/sysop-guide.md)
add_custom_command(
  OUTPUT ${_msgsieve_guide}
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUT=${_msgsieve_guide} -P
          ${PROJECT_SOURCE_DIR}/packaging/sysop-guide.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/sysop-guide.cmake
  COMMENT "Taking the sysop guide from README.md"
  VERBATIM)
msgsieve_gzip(${_msgsieve_guide} ${PROJECT_BINARY_DIR}/doc/sysop-guide.md)
add_custom_target(sysop_guide ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/sysop-guide.md.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/sysop-guide.md.gz ${PROJECT_SOURCE_DIR}/docs/error-locations.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/MSGSIEVE.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The held-mail report: msgsieve-report.timer starts msgsieve-report.service
# once a day; the service (and the cron example, for systems without systemd)
# runs the start script, which takes the FBB directory and the user from the
# settings file and runs `msgsieve /REPORT` as that user.
set(MSGSIEVE_DEFAULTS_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/msgsieve)
set(MSGSIEVE_SBIN ${CMAKE_INSTALL_FULL_SBINDIR}/msgsieve)
set(MSGSIEVE_LIBEXEC ${CMAKE_INSTALL_FULL_LIBEXECDIR}/msgsieve)
foreach(file msgsieve-report msgsieve.default msgsieve-report.service cron.d)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${file}.in ${PROJECT_BINARY_DIR}/packaging/${file} @ONLY)
endforeach()
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/msgsieve-report
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/msgsieve)
install(FILES ${PROJECT_BINARY_DIR}/packaging/msgsieve.default
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default RENAME msgsieve)
install(FILES ${PROJECT_BINARY_DIR}/packaging/msgsieve-report.service
              ${PROJECT_SOURCE_DIR}/packaging/msgsieve-report.timer
        DESTINATION lib/systemd/system)
install(FILES ${PROJECT_BINARY_DIR}/packaging/cron.d
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cron.d RENAME msgsieve)
