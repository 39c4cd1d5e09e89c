# Writes the program's version into the laid-out Config.ini (cmake -P with
# CONFIG_INI, VERSION and VERSION_CODE): "Version" (shown in the window
# caption) and "VersionCode" (compared by the update check) of section
# "PRL". The Config.ini of the source tree carries neither: the version is
# set in one place, the project() of the top CMakeLists.txt.
file(READ "${CONFIG_INI}" content)
string(REGEX REPLACE "(^|\n)[ \t]*Version(Code)?[ \t]*=[^\n]*\n" "\\1" content "${content}")
string(REGEX REPLACE "\\[PRL\\]\r?\n" "[PRL]\r\nVersion=${VERSION}\r\nVersionCode=${VERSION_CODE}\r\n" stamped "${content}")
if(stamped STREQUAL content)
  message(FATAL_ERROR "${CONFIG_INI} has no [PRL] section")
endif()
file(WRITE "${CONFIG_INI}" "${stamped}")
