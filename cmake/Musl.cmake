# The msgsieve executable on musl (MSGSIEVE_LIBC=musl, the default of a
# native static build): FBB waits for every filter run, and most of a short
# run is the C library's start-up; glibc's static start-up probes the CPU
# (each probe a trap on a virtual machine), musl's does not. The program
# needs nothing of libstdc++ at run time but two helpers
# (src/run/musl_support.cc), so its sources are compiled a second time
# against musl's headers, with libstdc++'s headers kept, and linked with
# musl's start files and libc.a and the compiler's libgcc. msgsieve_lib, the
# unit tests and every other program stay on glibc; the end-to-end tests run
# this executable. MSGSIEVE_LIBC=glibc builds the executable from
# msgsieve_lib as before.
#
# Musl comes from Debian's musl-tools (tools/install-deps.sh installs it); it
# lives in /usr/lib/<triple> and /usr/include/<triple>, where <triple> is
# the compiler's with "musl" for "gnu" (x86_64-linux-musl). Debian ships
# musl for ARM only as packages of a foreign architecture, so a cross build
# defaults to glibc.
if(MSGSIEVE_STATIC AND NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_libc_default musl)
else()
  set(_libc_default glibc)
endif()
set(MSGSIEVE_LIBC ${_libc_default} CACHE STRING
    "C library of the msgsieve executable: musl (static, fast start-up) or glibc")
set_property(CACHE MSGSIEVE_LIBC PROPERTY STRINGS musl glibc)
if(NOT MSGSIEVE_LIBC MATCHES "^(musl|glibc)$")
  message(FATAL_ERROR "MSGSIEVE_LIBC is musl or glibc, not ${MSGSIEVE_LIBC}")
endif()
if(MSGSIEVE_LIBC STREQUAL "musl" AND (NOT MSGSIEVE_STATIC OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
  message(FATAL_ERROR "MSGSIEVE_LIBC=musl needs g++ and MSGSIEVE_STATIC=ON; "
                      "configure with -DMSGSIEVE_LIBC=glibc")
endif()

function(msgsieve_musl_executable target)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE _triple OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "-gnu" "-musl" _musl_triple "${_triple}")
  set(_lib /usr/lib/${_musl_triple})
  set(_inc /usr/include/${_musl_triple})
  if(NOT EXISTS ${_lib}/libc.a OR NOT EXISTS ${_inc}/stdlib.h)
    message(FATAL_ERROR "musl for ${_musl_triple} is not installed (${_lib}/libc.a): run "
                        "tools/install-deps.sh --build, or configure with -DMSGSIEVE_LIBC=glibc")
  endif()
  foreach(_file crtbeginT.o crtend.o include)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_file}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "." "_" _name ${_file})
    set(_gcc_${_name} ${_path})
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                  OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)

  # Headers: libstdc++'s, the compiler's own, musl's, then the kernel's
  # (linux/, asm/, asm-generic/ only, linked into the build tree, so that no
  # header of glibc is ever seen).
  set(_includes)
  foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(_dir MATCHES "/c\\+\\+/")
      list(APPEND _includes ${_dir})
    endif()
  endforeach()
  set(_kernel ${CMAKE_BINARY_DIR}/musl-kernel-headers)
  file(MAKE_DIRECTORY ${_kernel})
  foreach(_sub linux asm asm-generic)
    set(_found)
    foreach(_dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
      if(NOT _found AND IS_DIRECTORY ${_dir}/${_sub})
        set(_found ${_dir}/${_sub})
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "the kernel's ${_sub}/ headers are missing (linux-libc-dev)")
    endif()
    file(CREATE_LINK ${_found} ${_kernel}/${_sub} SYMBOLIC)
  endforeach()
  list(APPEND _includes ${_gcc_include} ${_inc} ${_kernel})
  set(_flags -nostdinc)
  foreach(_dir ${_includes})
    list(APPEND _flags "SHELL:-isystem ${_dir}")
  endforeach()

  add_executable(${target} ${ARGN} ${PROJECT_SOURCE_DIR}/src/run/musl_support.cc)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE MSGSIEVE_DEFAULT_FBB_DIR="${MSGSIEVE_FBB_DIR}"
                                               MSGSIEVE_VERSION="${PROJECT_VERSION}")
  # libstdc++'s glibc configuration asks for glibc's version; musl is none.
  # One thread only: a function's static needs no lock.
  target_compile_options(${target} PRIVATE ${_flags} "-D__GLIBC_PREREQ(maj,min)=0"
                                           -fno-exceptions -fno-rtti -fno-threadsafe-statics)
  # The copy loops of musl_support.cc must not become calls to memcpy.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/run/musl_support.cc PROPERTIES
                              COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
  target_link_options(${target} PRIVATE -static -nostdlib -nostartfiles ${_lib}/crt1.o
                      ${_lib}/crti.o ${_gcc_crtbeginT_o})
  target_link_libraries(${target} PRIVATE -Wl,--start-group ${_lib}/libc.a ${_libgcc}
                        -Wl,--end-group ${_gcc_crtend_o} ${_lib}/crtn.o)
endfunction()
