#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPoint>
#include <QSet>
#include <QTextCharFormat>
#include <QTimer>
#include <QWidget>

#include "overlay/BubbleCtrlDlg.h"
#include "overlay/UiRichEdit.h"
#include "room/LineStore.h"
#include "room/RoomModel.h"

namespace zandrel {

// How the streamer's rules colour lines: gifts in a colour of their own (and bold) when they are to
// stand out, and highlighted lines wholly in the highlight colour.
struct LineLook {
    static inline const QColor kDefaultGiftColour{255, 128, 0};
    static inline const QColor kDefaultHighlightColour{255, 230, 0};

    bool giftsStandOut = false;
    QColor giftColour = kDefaultGiftColour;
    QColor highlightColour = kDefaultHighlightColour;

    friend bool operator==(const LineLook&, const LineLook&) = default;
};

// The overlay: a frameless, semi-transparent, always-on-top tool window at the right edge of the
// screen, in which the chat lines appear, with the lock handle on its top-right corner. It is
// created hidden. It is a view of the room's model: it lays out what the model stores, in the look
// the streamer chose, and shows, hides and raises itself as the session's commands, passing through
// the model in their place among the lines, ask. The handle's lock changes arrive as its lockToggled
// signal. It never takes the focus, so a game keeps the keyboard.
class CBubbleDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOpacity = 160 / 255.0;
    static constexpr int kScreenGap = 20;     // from the screen's right edge
    static constexpr int kCornerEllipse = 6;  // the rounded corners' ellipse, in pixels
    static constexpr int kTopmostIntervalMs = 100;
    static constexpr int kHandleRightInset = 23;
    static constexpr int kHandleTopInset = 5;
    static constexpr int kTextPointSize = 10;  // unless the user chooses another
    static constexpr qint64 kFrameMs = 16;     // at most one paint of the view per display frame
    static inline const QColor kTitleColour{10, 160, 255};
    static inline const QColor kMessageColour{252, 252, 252};
    static inline const QColor kCountColour{255, 170, 80};  // a merged line's count
    // The status strip while the session's time away from the room is news (a long outage, a failed
    // start), and a failure told on the overlay: unlike any colour a line takes.
    static inline const QColor kWarningColour{255, 80, 80};

    // A view of `room`, which outlives it.
    explicit CBubbleDlg(CRoomModel& room);
    ~CBubbleDlg() override;

    CRoomModel& Room() { return m_room; }
    const CRoomModel& Room() const { return m_room; }
    // Lays out a stored line at the end of the view.
    void ShowBarrageMessage(const ShownLine& line);
    // The title run (the name, isolated as IsolatedRun says, and the time) and the message run (the
    // text as it is drawn), in the given formats.
    void AppendTitle(const std::u16string& name, const std::u16string& time, bool bNewLine,
                     const QTextCharFormat& format);
    void AppendContent(const QString& text, const QTextCharFormat& format);
    void RefreshAllMessages();

    CUiRichEdit& RichEdit() { return m_richEdit; }
    CBubbleCtrlDlg& CtrlDlg() { return m_ctrlDlg; }
    bool IsClickThrough() const;
    // The look the user chose: the text's point size, the background's opacity (0 to 1) and the
    // overlay's size. The shown lines take the new size at once.
    void SetLook(int textPointSize, qreal opacity, const QSize& size);
    int TextPointSize() const { return m_nTextPointSize; }
    // How opaque the overlay's background is; the text is drawn solid on it.
    qreal Opacity() const { return m_opacity; }
    // The size the design gives the overlay.
    static QSize DesignSize();
    // Puts the overlay back at its start position unless it is wholly on a screen (with its
    // handle). Run whenever a screen is added, removed or changes size.
    void KeepOnScreen();
    // Puts the overlay where it was left in an earlier run, if the whole of it (its handle with it)
    // is on a screen there now. False, and no move, otherwise.
    bool RestorePosition(const QPoint& position);
    bool IsKeptOnTop() const { return m_topmostTimer.isActive(); }
    // A line below the chat that says what the session does while it is not in the room (the
    // reconnect and its countdown), the same text as the main window's status line; empty hides it.
    // `warning` draws it in kWarningColour instead of the title's blue. A long text wraps.
    void SetStatusStrip(const QString& text, bool warning = false);
    const QLabel& StatusStrip() const { return m_statusStrip; }
    bool StatusStripWarns() const { return m_bStripWarns; }

    // The colours of gifts and highlights; the shown lines take them at once.
    void SetLineLook(const LineLook& look);
    const LineLook& Look() const { return m_look; }

signals:
    // The streamer let go of the overlay after dragging it somewhere: its new place is worth
    // keeping at once, not only when the program ends (which may be a desktop that goes away).
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceAtScreenEdge();
    void WatchScreens();
    void PlaceHandle();
    // The text and, while it shows, the status strip below it.
    void LayOutText();
    void SetClickThrough(bool on);
    void OnTimer();
    void RaiseWithHandle();
    // A drain of the session's queue comes: painting is held back until the display frame is due.
    void OnDrain();
    // What a batch of lines did to the model's store, laid out in one edit.
    void OnLinesStored(const StoredLines& stored);
    void OnFrame();
    // The count of a stored line that repeats merged into, shown again in place.
    void ShowCount(std::uint64_t serial);
    // The separator's two paragraphs: its text, centred, and an empty one of no height (every
    // stored line is two paragraphs).
    void ShowSeparator(const ShownLine& line, bool bNewLine);
    // The formats of a line's title and text under the current look.
    QTextCharFormat TitleFormat(const ShownLine& line) const;
    QTextCharFormat TextFormat(const ShownLine& line) const;
    QTextCharFormat CountFormat(const ShownLine& line) const;

    CRoomModel& m_room;
    CUiRichEdit m_richEdit;
    QLabel m_statusStrip;
    CBubbleCtrlDlg m_ctrlDlg;
    int m_nTextPointSize = kTextPointSize;
    qreal m_opacity = kOpacity;
    QTimer m_topmostTimer;
    QTimer m_frameTimer;  // running while painting is held back until the frame is due
    QElapsedTimer m_sinceFrame;
    LineLook m_look;
    bool m_bStripWarns = false;
    bool m_dragging = false;  // our own move loop, where the window system offers none
    QPoint m_dragStart;       // where the overlay was when the drag began
    QPoint m_dragOffset;
};

}  // namespace zandrel
