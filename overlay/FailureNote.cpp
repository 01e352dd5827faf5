#include "overlay/FailureNote.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "overlay/BubbleDlg.h"
#include "overlay/OverlayWindowFlags.h"

namespace zandrel {

CFailureNote::CFailureNote() : QWidget(nullptr, kOverlayWindowFlags), m_text(this)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Zandrel note"));
    // What the note tells is the program's own text, but nothing in it is ever read as markup.
    m_text.setTextFormat(Qt::PlainText);
    m_text.setWordWrap(true);
    m_text.setAttribute(Qt::WA_TransparentForMouseEvents);  // a click on the text closes the note too
    QFont font = m_text.font();
    font.setBold(true);
    m_text.setFont(font);
    QPalette colours = m_text.palette();
    colours.setColor(QPalette::WindowText, CBubbleDlg::kWarningColour);
    m_text.setPalette(colours);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    m_topmostTimer.setInterval(CBubbleDlg::kTopmostIntervalMs);
    connect(&m_topmostTimer, &QTimer::timeout, this, [this] { raise(); });  // restacks, activates nothing
}

void CFailureNote::Tell(const QString& text, const QRect& place)
{
    m_text.setText(text);
    const int width = place.width();
    const int textHeight = m_text.heightForWidth(width - 2 * kPadding);
    QRect note(place.topLeft(), QSize(width, textHeight + 2 * kPadding));
    // On the screen the overlay's place is on, whole where it fits.
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        note.moveRight(std::min(note.right(), available.right()));
        note.moveBottom(std::min(note.bottom(), available.bottom()));
        note.moveLeft(std::max(note.left(), available.left()));
        note.moveTop(std::max(note.top(), available.top()));
    }
    setGeometry(note);
    m_text.setGeometry(kPadding, kPadding, width - 2 * kPadding, textHeight);
    show();
    raise();
    m_hideTimer.start(kShownMs);
}

void CFailureNote::paintEvent(QPaintEvent* event)
{
    // The overlay's translucent black, with its exact alpha.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), QColor(0, 0, 0, qRound(CBubbleDlg::kOpacity * 255)));
}

void CFailureNote::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    hide();
}

void CFailureNote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_topmostTimer.start();
}

void CFailureNote::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_topmostTimer.stop();
    m_hideTimer.stop();
}

}  // namespace zandrel
