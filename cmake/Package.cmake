# `cmake --install` gives a package for find_package(QvXform). Headers are included as in the
# tree ("driver/Driver.hpp", "host/ChartBuilder.hpp", "cg_ir/..."), from one include folder.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qv_xform)
set(QV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QvXform)
set(QV_BOOST_VERSION 1.74)

set_target_properties(qv_platform PROPERTIES EXPORT_NAME platform)
# The installed library finds the platform library beside itself.
set_target_properties(qv_xform PROPERTIES EXPORT_NAME xform INSTALL_RPATH "$ORIGIN")
set_target_properties(qv_host PROPERTIES EXPORT_NAME host)

install(TARGETS qv_platform qv_xform qv_host EXPORT QvXformTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${QV_INSTALL_INCLUDEDIR})
install(DIRECTORY platform/ src/ DESTINATION ${QV_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp" PATTERN "*.def")
install(DIRECTORY host/ DESTINATION ${QV_INSTALL_INCLUDEDIR}/host FILES_MATCHING PATTERN "*.hpp")
install(FILES ${PROJECT_BINARY_DIR}/src/generated/qv_xform_export.hpp
  DESTINATION ${QV_INSTALL_INCLUDEDIR})

install(EXPORT QvXformTargets NAMESPACE QvXform:: DESTINATION ${QV_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/QvXformConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QvXformConfig.cmake INSTALL_DESTINATION ${QV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QvXformConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QvXformConfig.cmake
  ${PROJECT_BINARY_DIR}/QvXformConfigVersion.cmake DESTINATION ${QV_INSTALL_CMAKEDIR})
