#pragma once

#include <QObject>
#include <QTimer>

namespace halvenport::app {

// Gives back to the system the memory the launcher freed: when a window was closed, when start-up
// settled, and when a page with many pictures was left. A closed window is hidden and its scene graph,
// textures and graphics context are released on its render thread; a page's items, their drawn
// pictures and the pictures decoded while it loaded are freed on the UI thread and the decode workers.
// glibc keeps what they freed inside each thread's malloc arena, so a launcher that had shown a page or
// a window once stayed that much larger for the rest of its run. A moment after the last of these, the
// decoded pictures that nothing draws are let go and the free pages of every arena are returned. UI
// thread only.
class MemoryTrim final : public QObject {
public:
    // Pictures that stop being drawn together and count as a page of pictures left.
    static constexpr int kManyPictures = 8;

    // Watches every window of the running application.
    MemoryTrim();

    // An item started drawing a picture: until start-up has settled, the trim waits for the last one of
    // the first page.
    void picture_drawn();
    // An item stopped drawing one: once many have, as when a page of pictures is left, a trim follows.
    void picture_dropped();

    // Trims done so far, and whether one is waiting to run; for tests.
    int trims() const { return m_trims; }
    bool trim_pending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trim();

    QTimer m_timer;
    int m_trims = 0;
    int m_dropped = 0;
    bool m_settled = false;
};

}  // namespace halvenport::app
