# Writes the maker's contact address into the "Mail" entry of every laid-out
# language file, as the build settings say (cmake -P with LANGUAGES_DIR and
# SUPPORT_MAIL). The translator notice shows that entry; the files in the
# source tree carry a placeholder address.
file(GLOB files "${LANGUAGES_DIR}/*.ini")
foreach(path IN LISTS files)
  file(READ "${path}" content)
  string(REGEX REPLACE "(^|\n)([ \t]*[Mm][Aa][Ii][Ll][ \t]*=)[^\r\n]*" "\\1\\2${SUPPORT_MAIL}" stamped "${content}")
  if(NOT stamped STREQUAL content)
    file(WRITE "${path}" "${stamped}")
  endif()
endforeach()
