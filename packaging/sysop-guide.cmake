# Cuts the sysop guide out of the README for /usr/share/doc/msgsieve:
#   cmake -DREADME=<README.md> -DOUT=<sysop-guide.md> -P sysop-guide.cmake
# The guide is the README's section "## Sysop guide", up to the next
# second-level heading; it gets a title of its own.
file(READ ${README} text)
set(start_mark "\n## Sysop guide\n")
string(FIND "${text}" "${start_mark}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"## Sysop guide\"")
endif()
string(LENGTH "${start_mark}" mark_length)
math(EXPR start "${start} + ${mark_length}")
string(SUBSTRING "${text}" ${start} -1 guide)
string(FIND "${guide}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${guide}" 0 ${end} guide)
endif()
string(STRIP "${guide}" guide)
file(WRITE ${OUT} "# msgsieve sysop guide\n\n${guide}\n")
