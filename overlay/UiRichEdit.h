#pragma once

#include <QTextCharFormat>
#include <QTextEdit>

namespace zandrel {

// A read-only rich text view that appends text at its end in a given format, draws "http://"
// addresses as links and keeps its last line in view. It takes no mouse input: the overlay it sits
// in is dragged by presses over it. Its background is black. It keeps no undo history: nobody edits it, and the history would
// grow with every line.
class CUiRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CUiRichEdit(QWidget* parent = nullptr);

    // Appends `text` in `format`; each "http://" followed by address characters becomes a link run
    // in the same format. A selection made before the append is kept; without one, the view
    // scrolls to its end once the append has been handled. Always true.
    bool AppendText(const QString& text, const QTextCharFormat& format);
    // Removes all text. Always true.
    bool ClearText();
    // The characters that continue an address after "http://": ASCII letters and digits and . = + ? # % / : &
    static bool IsUrlChar(char16_t ch);
    // Scrolls to the end. With whole lines only at the top, the row that would be cut at the top
    // is left out of the view: the view starts below it, and the space above is left empty.
    void ScrollToEnd();
    void SetWholeLinesAtTop(bool value) { m_bWholeLinesAtTop = value; }

private:
    // How much of the top row a view of the document's end would show, in pixels: 0 when the top
    // row shows whole (or the document fits).
    int TopRowCut() const;

    bool m_bWholeLinesAtTop = false;
    bool m_bScrollPosted = false;
};

}  // namespace zandrel
