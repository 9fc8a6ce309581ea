# Fails when a layer includes a header of a layer above it:
#   core/      nothing of pictures/, platform/, windows/ or resources/, and no Qt GUI or widget header;
#   pictures/  nothing of platform/, windows/, resources/ or tools/, and no widget header; its core
#              part (the sources of quadrivo_picture_core in pictures/CMakeLists.txt) no Qt GUI header and none of the Qt GUI part either;
#   platform/  nothing of windows/;
#   tools/     no widget code: nothing of windows/, no widget header, none of platform/'s widget parts;
#   windows/layout/  nothing of windows/main/: the frame includes the layout window, never the
#              other way round (the window asks for the frame's commands through its signals).
# Run as: cmake -DSOURCE_DIR=<source root> -P check_layers.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(widget_headers "QtWidgets|QWidget|QApplication|QDialog|QMainWindow|QMdi[A-Za-z]*|QMenu[A-Za-z]*|QAction|QLabel|QPushButton|QMessageBox|QFileDialog|QScrollBar|QPlainTextEdit|QGroupBox|QToolBar|QStatusBar|QLayout|QVBoxLayout|QHBoxLayout|QStyle[A-Za-z]*|QProxyStyle")
set(gui_headers "QtGui|QImage[A-Za-z]*|QPixmap|QPainter|QColor|QIcon|QFont[A-Za-z]*|QGuiApplication|QScreen|QPalette|QKeySequence|QPen|QBrush|QSvg[A-Za-z]*|QtSvg")
set(platform_widget_parts "platform/(boxes|filedialog|imagecontrol|scrollbar|placement)\\.h")

# rule: <folder> <regex of forbidden include targets> <what it means>
set(rules
  "core|(pictures|platform|windows|resources)/|core includes an upper layer"
  "core|<(Qt(Widgets|Gui|Svg)/)?(${widget_headers}|${gui_headers})>|core includes a Qt GUI or widget header"
  "pictures|(platform|windows|resources|tools)/|the picture code includes an upper layer"
  "pictures|<(QtWidgets/)?(${widget_headers})>|the picture code includes a widget header"
  "platform|windows/|platform includes a window header"
  "tools|windows/|a command-line tool includes a window header"
  "tools|<(QtWidgets/)?(${widget_headers})>|a command-line tool includes a widget header"
  "tools|${platform_widget_parts}|a command-line tool includes platform widget code"
  "windows/layout|windows/main/|the layout window includes the frame"
)

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  math(EXPR last "${n} - 1")
  list(GET parts ${last} meaning)
  # the pattern is everything between the folder and the meaning (it may hold '|')
  string(FIND "${rule}" "|" first_bar)
  string(FIND "${rule}" "|" last_bar REVERSE)
  math(EXPR start "${first_bar} + 1")
  math(EXPR length "${last_bar} - ${start}")
  string(SUBSTRING "${rule}" ${start} ${length} pattern)

  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(path IN LISTS files)
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "^(${pattern})" OR target MATCHES "^[<\"](${pattern})")
          file(RELATIVE_PATH rel "${SOURCE_DIR}" "${path}")
          list(APPEND violations "${rel}: ${target}: ${meaning}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# The core part of pictures/ links Qt Core only: no Qt GUI header, and nothing of the Qt GUI part.
file(READ "${SOURCE_DIR}/pictures/CMakeLists.txt" pictures_cmake)
string(REGEX MATCH "add_library\\(quadrivo_picture_core STATIC([^)]*)\\)" _ "${pictures_cmake}")
string(REGEX MATCHALL "[A-Za-z0-9_]+\\.(h|cpp)" core_part "${CMAKE_MATCH_1}")
if(NOT core_part)
  list(APPEND violations "pictures/CMakeLists.txt: no sources of quadrivo_picture_core found")
endif()
string(REGEX REPLACE "\\.(h|cpp)" "" core_names "${core_part}")
list(REMOVE_DUPLICATES core_names)
list(JOIN core_names "|" core_names)
foreach(name IN LISTS core_part)
  file(STRINGS "${SOURCE_DIR}/pictures/${name}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*<(Qt(Widgets|Gui|Svg)/)?(${widget_headers}|${gui_headers})>"
       OR (line MATCHES "#[ \t]*include[ \t]*\"pictures/([A-Za-z0-9_]+)\\.h\""
           AND NOT CMAKE_MATCH_1 MATCHES "^(${core_names})$"))
      string(STRIP "${line}" shown)
      list(APPEND violations "pictures/${name}: ${shown}: the Qt Core part of the picture code includes Qt GUI code")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Layers: no include goes upwards")
