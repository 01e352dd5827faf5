/*
 * Settings page for the four block and highlight lists, with the regex and gifts-only options and
 * the highlight colour. It is filled from AppSettings in the constructor and written back with
 * Store. Every edit, toggle and colour change emits changed. Rule problems arrive through
 * ShowRuleProblems, while Import and Export record their own file problem. ShowProblems merges
 * both into one red label that is hidden when there is nothing to show.
 */
#include "app/ListsPage.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zandrel {
namespace {

// Indexed like m_lists and the List values: blocked senders, blocked keywords, highlighted
// senders, highlighted keywords.
const QString kListTitles[] = {
    QStringLiteral("屏蔽用户（名字或 uid，每行一个）"), QStringLiteral("屏蔽关键词（每行一个）"),
    QStringLiteral("高亮用户（名字或 uid，每行一个）"), QStringLiteral("高亮关键词（每行一个）")};

}  // namespace

CListsPage::CListsPage(const AppSettings& settings, QWidget* parent)
    : QWidget(parent), m_highlightColour(QStringLiteral("高亮颜色"), settings.look.highlightColour)
{
    const LineRuleSettings& rules = settings.rules;
    // This order must match kListTitles and the indexes Store uses, or a list would be loaded into
    // one edit and saved from another.
    const QString* texts[] = {&rules.blockedSenders, &rules.blockedKeywords, &rules.highlightedSenders,
                              &rules.highlightedKeywords};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        QPlainTextEdit& edit = m_lists[i];
        edit.setPlainText(*texts[i]);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setTabChangesFocus(true);
        // The rules are compiled once the typing pauses; their problems follow.
        connect(&edit, &QPlainTextEdit::textChanged, this, &CListsPage::changed);
        auto* importButton = new QPushButton(QStringLiteral("导入..."));
        auto* exportButton = new QPushButton(QStringLiteral("导出..."));
        const List list = static_cast<List>(i);
        // `list` is captured by value, so each pair of buttons acts on its own edit.
        connect(importButton, &QPushButton::clicked, this, [this, list] {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入列表"));
            if (!path.isEmpty())
                Import(list, path);
        });
        connect(exportButton, &QPushButton::clicked, this, [this, list] {
            const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出列表"));
            if (!path.isEmpty())
                Export(list, path);
        });
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new QLabel(kListTitles[i]), 1);
        buttons->addWidget(importButton);
        buttons->addWidget(exportButton);
        auto* column = new QVBoxLayout;
        column->addLayout(buttons);
        column->addWidget(&edit);
        // Row i / 2, column i % 2: the blocked lists fill the top row (0,0 and 0,1) and the
        // highlighted lists fill the bottom row (1,0 and 1,1).
        grid->addLayout(column, i / 2, i % 2);
    }
    m_regex.setText(QStringLiteral("关键词是正则表达式"));
    m_regex.setChecked(rules.keywordsAreRegex);
    m_onlyGifts.setText(QStringLiteral("只显示礼物和高亮"));
    m_onlyGifts.setChecked(rules.onlyGiftsAndHighlights);
    for (QCheckBox* box : {&m_regex, &m_onlyGifts})
        connect(box, &QCheckBox::toggled, this, &CListsPage::changed);
    connect(&m_highlightColour, &CColourButton::colourChanged, this, &CListsPage::changed);
    m_problems.setStyleSheet(QStringLiteral("color: #b00000"));
    m_problems.setTextFormat(Qt::PlainText);  // entries are the streamer's text, not markup
    m_problems.setWordWrap(true);

    auto* options = new QHBoxLayout;
    options->addWidget(&m_regex);
    options->addWidget(&m_onlyGifts);
    options->addStretch(1);
    options->addWidget(new QLabel(QStringLiteral("高亮颜色")));
    options->addWidget(&m_highlightColour);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(options);
    layout->addWidget(&m_problems);
    // With no problems yet, this hides the empty label from the start.
    ShowProblems();
}

QPlainTextEdit& CListsPage::Edit(List list) { return m_lists[static_cast<int>(list)]; }

void CListsPage::Store(AppSettings& settings) const
{
    LineRuleSettings& rules = settings.rules;
    rules.blockedSenders = m_lists[0].toPlainText();
    rules.blockedKeywords = m_lists[1].toPlainText();
    rules.highlightedSenders = m_lists[2].toPlainText();
    rules.highlightedKeywords = m_lists[3].toPlainText();
    rules.keywordsAreRegex = m_regex.isChecked();
    rules.onlyGiftsAndHighlights = m_onlyGifts.isChecked();
    settings.look.highlightColour = m_highlightColour.Colour();
}

bool CListsPage::Import(List list, const QString& path)
{
    QFile file(path);
    // The size is checked before reading, with the same limit LoadSettings puts on these lists. An
    // opened file that is too large gets the "too large" reason; a file that could not be opened
    // gets its error string instead.
    if (!file.open(QIODevice::ReadOnly) || file.size() > AppSettings::kMaxListLength) {
        m_fileProblem = kUnreadableText.arg(path, file.isOpen() ? QStringLiteral("文件太大") : file.errorString());
        ShowProblems();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The old file problem is cleared before setPlainText, so the redisplay that follows the
    // change no longer shows it.
    m_fileProblem.clear();
    Edit(list).setPlainText(QString::fromUtf8(bytes));  // shows the problems and tells of the change
    return true;
}

bool CListsPage::Export(List list, const QString& path)
{
    QFile file(path);
    QByteArray text = Edit(list).toPlainText().toUtf8();
    // The last line is ended with a newline; an empty list writes an empty file.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    // A short write or a failed flush counts as failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        m_fileProblem = kUnwritableText.arg(path, file.errorString());
        ShowProblems();
        return false;
    }
    m_fileProblem.clear();
    ShowProblems();
    return true;
}

void CListsPage::ShowRuleProblems(std::vector<RuleProblem> problems)
{
    m_ruleProblems = std::move(problems);
    ShowProblems();
}

void CListsPage::ShowProblems()
{
    QStringList lines;
    if (!m_fileProblem.isEmpty())
        lines.push_back(m_fileProblem);
    for (std::size_t i = 0; i < std::min(m_ruleProblems.size(), kShownProblems); ++i) {
        const RuleProblem& problem = m_ruleProblems[i];
        // An entry longer than kShownEntryLength is cut and ends with an ellipsis.
        const QString entry = problem.entry.size() > kShownEntryLength
                                  ? problem.entry.left(kShownEntryLength) + QChar(0x2026)
                                  : problem.entry;
        // Entry and reason go into one two-argument arg call, which fills both in a single pass,
        // so a "%1" typed in an entry is not replaced by the reason.
        lines.push_back(kRuleProblemText.arg(problem.list).arg(problem.line).arg(entry, problem.reason));
    }
    if (m_ruleProblems.size() > kShownProblems)
        lines.push_back(kMoreProblemsText.arg(m_ruleProblems.size() - kShownProblems));
    m_problems.setText(lines.join(u'\n'));
    m_problems.setVisible(!lines.isEmpty());
}

}  // namespace zandrel
