# Install rules (GNUInstallDirs): the filter is a sysop tool, so it goes to
# sbin; its manual pages, gzip-compressed as Debian ships them, to man8 and
# man5; the commented example configuration to the documentation's examples.
# Nothing is installed into FBB's own directories: linking the filter into
# FBB's filter directory is the sysop's step (see msgsieve(8)).
install(TARGETS msgsieve RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

find_program(MSGSIEVE_GZIP gzip)
if(NOT MSGSIEVE_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual pages (Debian package gzip)")
endif()

# gzip -9n: best compression, no name and no time stamp in the header, so
# the compressed pages are the same from build to build.
set(MSGSIEVE_MAN_PAGES msgsieve.8 msgsieve.cfg.5)
set(_msgsieve_man_gz)
foreach(page IN LISTS MSGSIEVE_MAN_PAGES)
  set(_in ${PROJECT_SOURCE_DIR}/man/${page})
  set(_out ${PROJECT_BINARY_DIR}/man/${page})
  add_custom_command(
    OUTPUT ${_out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_in} ${_out}
    COMMAND ${MSGSIEVE_GZIP} -9nf ${_out}
    DEPENDS ${_in}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND _msgsieve_man_gz ${_out}.gz)
  string(REGEX MATCH "[0-9]$" _section ${page})
  install(FILES ${_out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_msgsieve_man_gz})

if(EXISTS ${PROJECT_SOURCE_DIR}/examples/fbb/MSGSIEVE.CFG)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/fbb/MSGSIEVE.CFG
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
