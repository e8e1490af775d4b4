# What `cmake --install` puts under the prefix: the program, its desktop entry (the handler of
# larkspindle:// URLs), its icons in the hicolor theme and its AppStream metainfo. No autostart
# entry: only the "Launch at login" switch writes one, pointing at the installed program.
include(GNUInstallDirs)

install(TARGETS larkspindle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/larkspindle.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# AppStream names the file after the component id.
install(FILES ${PROJECT_SOURCE_DIR}/resources/larkspindle.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME app.larkspindle.Larkspindle.metainfo.xml)
# The application icon and the tray glyph; installed as soon as the drawings are in resources/.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/larkspindle.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/larkspindle-symbolic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps OPTIONAL)
