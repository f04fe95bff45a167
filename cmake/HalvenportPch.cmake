# Precompiled headers for the targets whose files all parse the same large headers (Qt Quick, GoogleTest,
# Boost.Asio, the window state); parsing them is about a third of such a file's compile. The compiler
# cache leaves these targets alone (the presets give it no PCH sloppiness): a precompiled header it served
# one checkout from another's build carried that build's older copy of a project header, and every file
# compiled with it failed on a class defined twice.
option(HP_PRECOMPILE_HEADERS "Precompile the common headers of the heaviest targets" ON)

set(HP_PCH_STD <algorithm> <atomic> <chrono> <filesystem> <fstream> <functional> <memory> <mutex> <optional>
               <string> <thread> <vector>)
set(HP_PCH_QT <QCoreApplication> <QPointer> <QQmlEngine> <QQuickItem> <QQuickWindow> <QThread> <QTimer>)

# hp_precompile_headers(target header...): the standard headers above and the target's own list.
function(hp_precompile_headers target)
  if(HP_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${HP_PCH_STD} ${ARGN})
  endif()
endfunction()
