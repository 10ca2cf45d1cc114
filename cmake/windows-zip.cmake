# The Windows release: `cpack` in the build directory makes
# rostrix-<version>-windows-x64.zip holding rostrix.exe, the README, the
# licence, the sample saves and the example scripts, in one folder.
install(TARGETS rostrix RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
# The licence goes in once the source tree has one (checked at configure
# time, which scripts/windows.sh runs every time).
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()
install(FILES ${ROSTRIX_SAMPLES} DESTINATION samples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/team-script.txt ${PROJECT_SOURCE_DIR}/examples/vek-script.txt
        DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME rostrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the rostrix developers")
set(CPACK_PACKAGE_FILE_NAME rostrix-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
