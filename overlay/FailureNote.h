#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace zandrel {

// A failure told where the overlay stands, for when no desktop notification service answers and
// the overlay is not shown: a small note with the overlay's look (dark and translucent, the text
// in the warning colour), above every window, a fullscreen game's too, that never takes the
// keyboard. On X11 the window manager is kept out of it, as out of the overlay. It goes away by
// itself after kShownMs, or at a click. UI thread.
class CFailureNote : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 15000;
    static constexpr int kPadding = 8;

    CFailureNote();

    // Shows `text` at the top of `place` (the overlay's rectangle on the screen) and as wide, kept
    // on the screen; a note that shows takes the new text.
    void Tell(const QString& text, const QRect& place);
    QString Text() const { return m_text.text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel m_text;
    QTimer m_hideTimer;
    QTimer m_topmostTimer;  // a game that raises itself does not bury the note
};

}  // namespace zandrel
