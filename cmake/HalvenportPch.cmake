# Precompiled headers for the targets whose files all parse the same large headers (Qt Quick, GoogleTest,
# Boost.Asio, the window state); parsing them is about a third of such a file's compile. Project headers
# are named as include lines, never as paths, so that the precompiled header of one checkout is the same
# file as another's and the compiler cache serves both.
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
