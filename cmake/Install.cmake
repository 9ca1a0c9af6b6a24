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

set(_msgsieve_man_gz)
foreach(page msgsieve.8 msgsieve.cfg.5)
  msgsieve_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page})
  list(APPEND _msgsieve_man_gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
  string(REGEX MATCH "[0-9]$" _section ${page})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_msgsieve_man_gz})

if(EXISTS ${PROJECT_SOURCE_DIR}/examples/fbb/MSGSIEVE.CFG)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/fbb/MSGSIEVE.CFG
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
