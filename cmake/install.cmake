# What `cmake --install build --prefix P` puts where. The program folder
# P/lib/lumivex holds the executables and the help file: the program finds its
# help file and writes its settings file beside its own executable, so the
# launchers in P/bin are relative symbolic links into that folder, which keep
# working wherever the prefix is. The desktop entry and the icons follow the
# freedesktop layout under P/share. Included after every add_subdirectory, so
# that the batch tool's target is known here.

set(LUMIVEX_APP_DIR "lib/lumivex" CACHE STRING
    "Program folder under the install prefix")
file(RELATIVE_PATH app_dir_from_bin "/prefix/bin" "/prefix/${LUMIVEX_APP_DIR}")
set(launcher_dir "${CMAKE_BINARY_DIR}/launchers")
file(MAKE_DIRECTORY "${launcher_dir}")

# lumivex_install_program(TARGET LAUNCHER)
function(lumivex_install_program target launcher)
  # A Qt outside the system's library folders is still found once installed.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
  install(TARGETS ${target} RUNTIME DESTINATION "${LUMIVEX_APP_DIR}")
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  file(CREATE_LINK "${app_dir_from_bin}/${name}" "${launcher_dir}/${launcher}"
       SYMBOLIC)
  install(FILES "${launcher_dir}/${launcher}" DESTINATION bin)
endfunction()

lumivex_install_program(Tandem lumivex)
install(FILES "${CMAKE_SOURCE_DIR}/app/Zeb3d.hlp"
        DESTINATION "${LUMIVEX_APP_DIR}")

if(TARGET tandem-batch)
  lumivex_install_program(tandem-batch tandem-batch)
endif()
set(has_batch_man_page 0)
if(EXISTS "${CMAKE_SOURCE_DIR}/doc/tandem-batch.1")
  set(has_batch_man_page 1)
  install(FILES "${CMAKE_SOURCE_DIR}/doc/tandem-batch.1"
          DESTINATION share/man/man1)
endif()

# The icons are drawn at build time from the program's own icon data.
add_executable(eyeiconpng desktop/eyeiconpng.cpp)
target_link_libraries(eyeiconpng PRIVATE lumivex_gui)
set(icon_files)
foreach(size 48 256)
  set(icon "${CMAKE_BINARY_DIR}/icons/${size}x${size}/lumivex.png")
  # The sanitizer build's leak check has no suppressions at build time.
  add_custom_command(OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:eyeiconpng> ${size} "${icon}"
    DEPENDS eyeiconpng VERBATIM)
  list(APPEND icon_files "${icon}")
  install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(lumivex_icons ALL DEPENDS ${icon_files})

install(CODE "
  set(LUMIVEX_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/desktop/lumivex.desktop.in\")
  set(LUMIVEX_DESKTOP_WORK \"${CMAKE_BINARY_DIR}\")
")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/desktopentry.cmake")

# Installs into a temporary prefix and starts the installed program; told
# which of the batch tool's parts these rules install.
add_test(NAME install
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR}
          $<TARGET_EXISTS:tandem-batch> ${has_batch_man_page})
set_tests_properties(install PROPERTIES TIMEOUT 120)
