# Run by CPack once the package's files are staged: removes from the programs
# the .comment section (the compiler's name and version) and any plain .note,
# as Debian's own tools strip them from every package; stripping leaves both.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KALVO_OBJCOPY}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot remove the comment sections of ${program}")
  endif()
endforeach()
