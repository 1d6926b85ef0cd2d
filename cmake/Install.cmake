# Where the programs and their desktop pieces go on install. A build without
# the windows (or for Windows) installs the companion alone.

set(ORVELIN_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ORVELIN_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")
# The Debian revision of the package; packaging/changelog.Debian names it too.
set(ORVELIN_DEBIAN_RELEASE 1)

foreach(program IN ITEMS orvelin orvelin-codec)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Desktop integration only makes sense on a freedesktop system.
if(NOT UNIX OR APPLE)
  return()
endif()

# Manual pages and the Debian changelog are installed compressed, as Debian
# wants them: gzip -9 without a name or time stamp, so builds are repeatable.
set(ORVELIN_COMPRESSED_DIR "${PROJECT_BINARY_DIR}/compressed")
function(orvelin_compressed source target_name)
  set(output "${ORVELIN_COMPRESSED_DIR}/${target_name}.gz")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ORVELIN_COMPRESSED_DIR}"
    COMMAND gzip -9nc "${source}" > "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${target_name}"
    VERBATIM)
  set(ORVELIN_COMPRESSED_FILES ${ORVELIN_COMPRESSED_FILES} "${output}" PARENT_SCOPE)
endfunction()

# The changelog must speak of the version being packaged.
file(STRINGS "${ORVELIN_PACKAGING_DIR}/changelog.Debian" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^orvelin \\(${PROJECT_VERSION}-${ORVELIN_DEBIAN_RELEASE}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian does not begin with version "
                      "${PROJECT_VERSION}-${ORVELIN_DEBIAN_RELEASE}: ${changelog_head}")
endif()
orvelin_compressed("${ORVELIN_PACKAGING_DIR}/changelog.Debian" changelog.Debian)
install(FILES "${ORVELIN_COMPRESSED_DIR}/changelog.Debian.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${ORVELIN_PACKAGING_DIR}/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${ORVELIN_PACKAGING_DIR}/lintian-overrides" RENAME orvelin
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

set(manual_pages orvelin-codec.1)
if(TARGET orvelin)
  list(APPEND manual_pages orvelin.1)
endif()
foreach(page IN LISTS manual_pages)
  orvelin_compressed("${ORVELIN_PACKAGING_DIR}/${page}" ${page})
  install(FILES "${ORVELIN_COMPRESSED_DIR}/${page}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(orvelin_compressed_docs ALL DEPENDS ${ORVELIN_COMPRESSED_FILES})

if(NOT TARGET orvelin)
  return()
endif()

install(FILES "${ORVELIN_PACKAGING_DIR}/orvelin.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${ORVELIN_PACKAGING_DIR}/org.example.Orvelin.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(ORVELIN_ICON_THEME_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size IN ITEMS 16 32 48)
  install(FILES "${ORVELIN_RESOURCES_DIR}/orvelin-${size}.png" RENAME orvelin.png
          DESTINATION ${ORVELIN_ICON_THEME_DIR}/${size}x${size}/apps)
endforeach()
install(FILES "${ORVELIN_RESOURCES_DIR}/orvelin.svg"
        DESTINATION ${ORVELIN_ICON_THEME_DIR}/scalable/apps)
