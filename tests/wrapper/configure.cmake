# Configures one copy of a file of packaging/ with the paths given, the way
# cmake/Install.cmake configures it for the install, so that a test can run
# it in a scratch root:
#   cmake -DIN=... -DOUT=... -DMSGSIEVE_DEFAULTS_FILE=... -DMSGSIEVE_SBIN=...
#         -DMSGSIEVE_FBB_DIR=... -DMSGSIEVE_LIBEXEC=... -P configure.cmake
configure_file(${IN} ${OUT} @ONLY)
