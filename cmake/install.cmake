# Installing the program, `cmake --install <build> --prefix P`, and its Debian package, `make deb`
# (CPack's DEB generator, from the same install). Under the prefix:
#   lib/vqqarta1/     the program, its shared libraries, plug-ins and database drivers, which find one
#                     another beside themselves ($ORIGIN): the tree works under any prefix
#   bin/vqQARTA1      a link to the program
#   share/vqqarta1/   the repositories, templates, help and default settings, which the program finds
#                     from its own place (Qvm_service::data_folder)
#   share/applications, share/icons/hicolor, share/mime/packages, share/metainfo, share/doc/vqqarta1
set(vq_install_name vqqarta1)
set(vq_install_lib lib/${vq_install_name})
set(vq_install_data share/${vq_install_name})
set(vq_app_id it.vqqarta1.planner)
set(vq_packaging ${CMAKE_SOURCE_DIR}/packaging/linux)

set(vq_installed_targets vqQARTA1 vq_base vq_platform vq_url_fetch VorelGantt QartaGraphic vqdb_sqlite
                         vqdb_postgresql)
foreach(target IN LISTS vq_installed_targets)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} RUNTIME DESTINATION ${vq_install_lib} LIBRARY DESTINATION ${vq_install_lib})
  endif()
endforeach()
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${vq_install_lib}/vqQARTA1 \"\${bin}/vqQARTA1\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/vqQARTA1 -> ../${vq_install_lib}/vqQARTA1\")")

# What the build puts beside the program for it to read.
set(vq_built ${CMAKE_BINARY_DIR}/bin)
install(FILES ${vq_built}/Vorel20.qvr ${vq_built}/system.qvr ${vq_built}/qarta_config.xml
              ${vq_built}/VORELUserConfig.ini ${vq_built}/Vorel.qvs ${vq_built}/excelprofile.qvs
              ${vq_built}/label_logo.png
        DESTINATION ${vq_install_data})
install(DIRECTORY ${vq_built}/help ${vq_built}/templates DESTINATION ${vq_install_data})

# The desktop's view of the program: its menu entry, file kinds, icons and catalogue entry.
install(FILES ${vq_packaging}/${vq_app_id}.desktop DESTINATION share/applications)
install(FILES ${vq_packaging}/${vq_app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${vq_packaging}/vqqarta1-mime.xml DESTINATION share/mime/packages RENAME ${vq_install_name}.xml)

find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(vq_icon_out ${CMAKE_BINARY_DIR}/icons)
set(vq_icon_names vqqarta1 application-x-vqqarta1-project application-x-vqqarta1-project-zip
                  application-x-vqqarta1-template application-x-vqqarta1-repository)
set(vq_icon_sizes 16 22 24 32 48 64 128 256)
set(vq_icon_files)
foreach(name IN LISTS vq_icon_names)
  list(APPEND vq_icon_files ${vq_icon_out}/${name}.svg)
  foreach(size IN LISTS vq_icon_sizes)
    list(APPEND vq_icon_files ${vq_icon_out}/${size}/${name}.png)
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${vq_icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vq_icon_out}
  COMMAND ${Python3_EXECUTABLE} ${vq_packaging}/icons/make_icons.py ${vq_icon_out}
  DEPENDS ${vq_packaging}/icons/make_icons.py
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(vq_icons ALL DEPENDS ${vq_icon_files})
foreach(name IN LISTS vq_icon_names)
  set(kind mimetypes)
  if(name STREQUAL "vqqarta1")
    set(kind apps)
  endif()
  install(FILES ${vq_icon_out}/${name}.svg DESTINATION share/icons/hicolor/scalable/${kind})
  foreach(size IN LISTS vq_icon_sizes)
    install(FILES ${vq_icon_out}/${size}/${name}.png DESTINATION share/icons/hicolor/${size}x${size}/${kind})
  endforeach()
endforeach()

# The package's own papers: its copyright and, compressed as Debian wants them, its change log and
# manual page.
set(vq_doc share/doc/${vq_install_name})
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${vq_packaging}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${vq_packaging}/changelog
  COMMENT "Compressing the change log"
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/vqQARTA1.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${vq_packaging}/vqQARTA1.1 > ${CMAKE_BINARY_DIR}/packaging/vqQARTA1.1.gz
  DEPENDS ${vq_packaging}/vqQARTA1.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vq_changelog ALL
                  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/vqQARTA1.1.gz)
install(FILES ${vq_packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${vq_doc})
install(FILES ${CMAKE_BINARY_DIR}/packaging/vqQARTA1.1.gz DESTINATION share/man/man1)

# The Debian package: its dependencies come from the shared libraries the program and its plug-ins
# link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${vq_install_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planning of construction projects in time and location")
set(CPACK_PACKAGE_CONTACT "vqQARTA1 developers <developers@vqqarta1.example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads by name rather than links: Qt's display plug-ins (xcb), the fonts it draws
# and prints with, and the TLS and crypto libraries (at the first https page and the first login).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, libssl3")
# The private libraries of lib/vqqarta1 are found there by the program, not by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Activities stand on time-location charts and Gantt charts, are edited in\n sheets of activities and resources and measured with resource and cost\n histograms over working-time calendars. The program carries its own script\n language with an editor and debugger, forms defined in repositories, and\n printing to PDF.")
include(CPack)
