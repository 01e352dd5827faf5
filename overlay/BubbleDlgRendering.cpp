// How the overlay lays out the room's stored lines: the title and message runs in the look the
// streamer chose, a merged line's count in place, the room separator, and the whole view again
// after a trim or new rules.

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include "overlay/BidiIsolation.h"
#include "overlay/BubbleDlg.h"

namespace zandrel {
namespace {

QString toQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// What follows a line's text once repeats have merged into it: " ×12".
QString countSuffix(int count) { return count > 1 ? QStringLiteral(" \u00D7%1").arg(count) : QString(); }

}  // namespace

void CBubbleDlg::OnLinesStored(const StoredLines& stored)
{
    // One edit of the view: after a trim it is rebuilt from what the store kept, so lines that a
    // later trim in the same batch drops are never laid out.
    QTextCursor edit(m_richEdit.document());
    edit.beginEditBlock();
    if (stored.trimmed) {
        RefreshAllMessages();
    } else {
        // Counts of lines shown before this batch; the new ones show theirs as they are laid out.
        for (const std::uint64_t serial : stored.grown)
            ShowCount(serial);
        const std::vector<ShownLine>& lines = m_room.Lines();
        for (auto it = lines.end() - static_cast<std::ptrdiff_t>(stored.added); it != lines.end(); ++it)
            ShowBarrageMessage(*it);
    }
    edit.endEditBlock();
}

void CBubbleDlg::ShowCount(std::uint64_t serial)
{
    // Each line is two paragraphs, its title's and its text's (see KeepInOneParagraph), in the
    // store's order: the text of the line at index i is paragraph 2i + 1. The count follows the
    // text, as it is drawn, to the paragraph's end.
    const CLineStore& store = m_room.Store();
    const ShownLine& line = store.Lines()[store.IndexOf(serial)];
    const QTextBlock block = m_richEdit.document()->findBlockByNumber(static_cast<int>(2 * store.IndexOf(serial) + 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + static_cast<int>(IsolatedRun(line.text).size()));
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(countSuffix(line.count), CountFormat(line));
}

void CBubbleDlg::ShowBarrageMessage(const ShownLine& line)
{
    const bool bNewLine = !m_richEdit.document()->isEmpty();
    // Both runs in one edit block, so that the view lays out once per line.
    QTextCursor batch(m_richEdit.document());
    batch.beginEditBlock();
    if (line.separator) {
        ShowSeparator(line, bNewLine);
        batch.endEditBlock();
        return;
    }
    // A paragraph split from another takes its look: after a separator, the line starts a plain one.
    if (bNewLine && m_richEdit.document()->lastBlock().blockFormat() != QTextBlockFormat()) {
        QTextCursor end(m_richEdit.document());
        end.movePosition(QTextCursor::End);
        end.insertBlock(QTextBlockFormat(), TitleFormat(line));
        AppendTitle(line.name, line.time, false, TitleFormat(line));
    } else {
        AppendTitle(line.name, line.time, bNewLine, TitleFormat(line));
    }
    AppendContent(IsolatedRun(line.text), TextFormat(line));
    if (line.count > 1)
        AppendContent(countSuffix(line.count), CountFormat(line));
    batch.endEditBlock();
}

void CBubbleDlg::ShowSeparator(const ShownLine& line, bool bNewLine)
{
    QTextCharFormat format;
    format.setFontPointSize(m_nTextPointSize);
    format.setForeground(kTitleColour);
    m_richEdit.AppendText((bNewLine ? QStringLiteral("\n") : QString()) + toQString(line.text) + QLatin1Char('\n'),
                          format);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCursor(m_richEdit.document()->lastBlock().previous()).setBlockFormat(centred);
    QTextBlockFormat empty;
    empty.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCursor(m_richEdit.document()->lastBlock()).setBlockFormat(empty);
}

void CBubbleDlg::AppendTitle(const std::u16string& name, const std::u16string& time, bool bNewLine,
                             const QTextCharFormat& format)
{
    QString title = bNewLine ? QStringLiteral("\n") : QString();
    title += IsolatedRun(name);
    title += u' ';
    title += toQString(time);
    m_richEdit.AppendText(title, format);
}

void CBubbleDlg::AppendContent(const QString& text, const QTextCharFormat& format)
{
    m_richEdit.AppendText(text, format);
}

QTextCharFormat CBubbleDlg::TitleFormat(const ShownLine& line) const
{
    QTextCharFormat format = TextFormat(line);
    if (!line.highlighted && !(line.kind == LineKind::Gift && m_look.giftsStandOut))
        format.setForeground(kTitleColour);
    return format;
}

QTextCharFormat CBubbleDlg::TextFormat(const ShownLine& line) const
{
    QTextCharFormat format;
    format.setFontPointSize(m_nTextPointSize);
    if (line.highlighted) {
        format.setForeground(m_look.highlightColour);
    } else if (line.kind == LineKind::Gift && m_look.giftsStandOut) {
        format.setForeground(m_look.giftColour);
        format.setFontWeight(QFont::Bold);
    } else {
        format.setForeground(kMessageColour);
    }
    return format;
}

QTextCharFormat CBubbleDlg::CountFormat(const ShownLine& line) const
{
    // In a colour of its own and bold, so that a merged line reads as one that many people said.
    QTextCharFormat format = TextFormat(line);
    format.setForeground(kCountColour);
    format.setFontWeight(QFont::Bold);
    return format;
}

void CBubbleDlg::RefreshAllMessages()
{
    // One edit of the view, so that it lays out once, not once per line.
    QTextCursor edit(m_richEdit.document());
    edit.beginEditBlock();
    m_richEdit.ClearText();
    for (const ShownLine& line : m_room.Lines())
        ShowBarrageMessage(line);
    edit.endEditBlock();
}

void CBubbleDlg::SetLineLook(const LineLook& look)
{
    if (look == m_look)
        return;
    m_look = look;
    RefreshAllMessages();
}

}  // namespace zandrel
