# Install rules: the filter is a sysop tool, so it goes to sbin.
install(TARGETS msgsieve RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
