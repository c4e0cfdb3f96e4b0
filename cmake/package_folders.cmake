# Run by CPack on the staged package before it is packed: every folder in
# it is opened to all (0755). The install creates folders through the umask
# of whoever builds the package, and a umask like 077 would otherwise give
# the package folders that only root can enter (lintian:
# non-standard-dir-perm). Files keep the modes the install gave them.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
