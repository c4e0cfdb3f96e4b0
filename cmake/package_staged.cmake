# Run by CPack on the staged package before it is packed.

# Every folder in it is opened to all (0755). The install creates folders
# through the umask of whoever builds the package, and a umask like 077
# would otherwise give the package folders that only root can enter
# (lintian: non-standard-dir-perm). Files keep the modes the install gave
# them.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The program, already stripped by the install, also loses the compilers'
# .comment notes, as Debian's own packages do (lintian:
# binary-has-unneeded-section).
set(program
    ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QX_PROGRAM})
execute_process(COMMAND ${CPACK_QX_STRIP} --remove-section=.comment
                        --remove-section=.note ${program}
                COMMAND_ERROR_IS_FATAL ANY)
