# Finds the installed dark theme (Debian's python3-qdarkstyle, or the same theme
# installed with pip) and writes a resource collection that compiles its style
# sheet and images into the executable under the paths the style sheet expects.
# Nothing of the theme is copied into the source tree.

set(VELMOR_PYTHON_CANDIDATES "")
find_program(VELMOR_PYTHON_ON_PATH NAMES python3 python)
if(VELMOR_PYTHON_ON_PATH)
    list(APPEND VELMOR_PYTHON_CANDIDATES "${VELMOR_PYTHON_ON_PATH}")
endif()
# A virtualenv or pyenv python on PATH does not see the distribution's packages.
# The build machine decides, also when it builds for another system.
if(CMAKE_HOST_UNIX AND EXISTS "/usr/bin/python3")
    list(APPEND VELMOR_PYTHON_CANDIDATES "/usr/bin/python3")
endif()

unset(DARK_THEME_DIR)
foreach(python IN LISTS VELMOR_PYTHON_CANDIDATES)
    execute_process(
        COMMAND "${python}" -c "import os, qdarkstyle; print(os.path.dirname(qdarkstyle.__file__))"
        OUTPUT_VARIABLE found_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result
        ERROR_QUIET)
    if(result EQUAL 0 AND EXISTS "${found_dir}/dark/darkstyle.qss")
        file(TO_CMAKE_PATH "${found_dir}" DARK_THEME_DIR)
        break()
    endif()
endforeach()

if(NOT DARK_THEME_DIR)
    message(FATAL_ERROR
        "The dark theme was not found. Install it with "
        "'apt-get install python3-qdarkstyle' (Debian) or "
        "'python -m pip install qdarkstyle' (Windows), then configure again.")
endif()

file(GLOB DARK_THEME_IMAGES RELATIVE "${DARK_THEME_DIR}/dark/rc" "${DARK_THEME_DIR}/dark/rc/*.png")
list(SORT DARK_THEME_IMAGES)
list(LENGTH DARK_THEME_IMAGES dark_theme_image_count)
message(STATUS "Dark theme: ${DARK_THEME_DIR} (${dark_theme_image_count} images)")

set(qrc "<RCC>\n  <qresource prefix=\"/qdarkstyle/theme\">\n")
string(APPEND qrc "    <file alias=\"style.qss\">${DARK_THEME_DIR}/dark/darkstyle.qss</file>\n")
string(APPEND qrc "  </qresource>\n  <qresource prefix=\"/qss_icons/dark/rc\">\n")
foreach(image IN LISTS DARK_THEME_IMAGES)
    string(APPEND qrc "    <file alias=\"${image}\">${DARK_THEME_DIR}/dark/rc/${image}</file>\n")
endforeach()
string(APPEND qrc "  </qresource>\n</RCC>\n")
set(DARK_THEME_QRC "${CMAKE_BINARY_DIR}/darktheme.qrc")
file(WRITE "${DARK_THEME_QRC}.in" "${qrc}")
configure_file("${DARK_THEME_QRC}.in" "${DARK_THEME_QRC}" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DARK_THEME_DIR}/dark/darkstyle.qss")
