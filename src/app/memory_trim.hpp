#pragma once

#include <QObject>
#include <QTimer>

namespace halvenport {

// Gives back to the system the memory a window freed when it was closed. A closed window is hidden and
// its scene graph, textures and graphics context are released on its render thread; glibc keeps what
// they freed inside that thread's malloc arena, so a launcher that opened its windows once stayed that
// much larger for the rest of its run. A moment after the last window was hidden, the free pages of
// every arena are returned. UI thread only.
class MemoryTrim final : public QObject {
public:
    // Watches every window of the running application.
    MemoryTrim();

    // Trims done so far; for tests.
    int trims() const { return m_trims; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trim();

    QTimer m_timer;
    int m_trims = 0;
};

}  // namespace halvenport
