/*
 * Builds the settings page for the four block and highlight lists and its options, and runs
 * imports and exports of the lists. An import goes through Import, which records the list, path
 * and mode in m_import and starts m_reader, then through EndImport, which the reader calls with
 * the result and which merges into or replaces the text, or fails through FailImport. ShowProblems
 * builds the red lines from the last file failure (m_fileProblem) and the rule problems handed in
 * by ShowRuleProblems.
 */
#include "app/settings/ListsPage.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "app/settings/ListFileText.h"
#include "base/WindowMessage.h"
#include "linerules/LineFilter.h"
#include "linerules/RuleList.h"

namespace zandrel {
namespace {

// Titles by index, in the order of List and of m_lists: blocked senders, blocked keywords,
// highlighted senders, highlighted keywords.
const QString kListTitles[] = {
    QStringLiteral("屏蔽用户（名字或 uid，每行一个）"), QStringLiteral("屏蔽关键词（每行一个）"),
    QStringLiteral("高亮用户（名字或 uid，每行一个）"), QStringLiteral("高亮关键词（每行一个）")};

}  // namespace

// The reader gets two callables: one reads a path with AppSettings::kMaxListLength as the longest
// the entries may be, the other passes the result to EndImport. m_reader is declared after the
// controls and m_import that EndImport uses, so they exist for the reader's whole life.
CListsPage::CListsPage(const AppSettings& settings, QWidget* parent)
    : QWidget(parent), m_highlightColour(QStringLiteral("高亮颜色"), settings.look.highlightColour),
      m_reader([](const QString& path) { return ReadListFile(path, AppSettings::kMaxListLength); },
               [this](const ListFileRead& read) { EndImport(read); })
{
    const LineRuleSettings& rules = settings.rules;
    // Same order as kListTitles and the List values, so index i fills the list that
    // Edit(static_cast<List>(i)) returns.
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
        // Captured by value, so each pair of buttons acts on its own list.
        const List list = static_cast<List>(i);
        connect(importButton, &QPushButton::clicked, this, [this, list] {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入列表"));
            if (path.isEmpty())
                return;
            // No mode means the streamer cancelled the question, and the file is then never read.
            if (const std::optional<ImportMode> mode = AskImportMode(list))
                Import(list, path, *mode);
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
        // Two columns: i = 0..3 lands at (0,0), (0,1), (1,0), (1,1).
        grid->addLayout(column, i / 2, i % 2);
    }
    m_regex.setText(QStringLiteral("关键词是正则表达式"));
    m_regex.setChecked(rules.keywordsAreRegex);
    m_onlyGifts.setText(QStringLiteral("只显示礼物和高亮"));
    m_onlyGifts.setChecked(rules.onlyGiftsAndHighlights);
    for (QCheckBox* box : {&m_regex, &m_onlyGifts})
        connect(box, &QCheckBox::toggled, this, &CListsPage::changed);
    connect(&m_highlightColour, &CColourButton::colourChanged, this, &CListsPage::changed);
    // Paths and entries are the streamer's text, never markup.
    m_problems.setTextFormat(Qt::PlainText);
    m_problems.setStyleSheet(QStringLiteral("color: #b00000"));
    m_problems.setWordWrap(true);
    m_importNote.setTextFormat(Qt::PlainText);
    m_importNote.setWordWrap(true);
    m_importNote.hide();

    auto* options = new QHBoxLayout;
    options->addWidget(&m_regex);
    options->addWidget(&m_onlyGifts);
    options->addStretch(1);
    options->addWidget(new QLabel(QStringLiteral("高亮颜色")));
    options->addWidget(&m_highlightColour);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(options);
    layout->addWidget(&m_importNote);
    layout->addWidget(&m_problems);
    ShowProblems();
}

// Relies on List's values being 0 to 3 in the order of m_lists.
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

std::optional<CListsPage::ImportMode> CListsPage::AskImportMode(List list)
{
    // A list with no entries asks nothing, since adding and replacing give the same result.
    if (RuleEntries(Edit(list).toPlainText()).isEmpty())
        return ImportMode::Add;  // nothing to keep or to replace
    QMessageBox ask(QMessageBox::Question, QStringLiteral("导入列表"),
                    QStringLiteral("把文件里的条目添加到列表，还是替换整个列表？"), QMessageBox::Cancel, this);
    QPushButton* add = ask.addButton(QStringLiteral("添加"), QMessageBox::AcceptRole);
    QPushButton* replace = ask.addButton(QStringLiteral("替换"), QMessageBox::DestructiveRole);
    ask.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    ask.setDefaultButton(add);
    // Any close other than the two buttons, Cancel included, gives no mode.
    ask.exec();
    if (ask.clickedButton() == add)
        return ImportMode::Add;
    if (ask.clickedButton() == replace)
        return ImportMode::Replace;
    return std::nullopt;
}

void CListsPage::FailImport(const QString& path, const QString& reason)
{
    // The message names the path and the reason; hiding the reading note leaves the red line as
    // the only word on the import.
    m_fileProblem = kUnreadableText.arg(path, reason);
    m_importNote.hide();
    ShowProblems();
}

void CListsPage::Import(List list, const QString& path, ImportMode mode)
{
    ZANDREL_ASSERT_UI_THREAD();
    // Overwrites any pending import, so EndImport applies the result to the latest list, path and
    // mode.
    m_import = {list, path, mode};
    // Only the file name is shown while reading; failures show the whole path.
    m_importNote.setText(kReadingText.arg(QFileInfo(path).fileName()));
    m_importNote.show();
    m_reader.Read(path);
}

void CListsPage::EndImport(const ListFileRead& read)
{
    using Problem = ListFileRead::Problem;
    const QString& path = m_import.path;
    QString reason;
    // Each problem maps to its reason; None leaves the reason empty.
    switch (read.problem) {
    case Problem::None:
        break;
    case Problem::Unreadable:
        reason = read.error;
        break;
    case Problem::NotAFile:
        reason = kNotAFileReason;
        break;
    case Problem::TooLarge:
        reason = kTooLargeReason;
        break;
    case Problem::NotText:
        reason = kNotTextReason;
        break;
    case Problem::UnknownEncoding:
        reason = kUnknownEncodingReason;
        break;
    case Problem::TooLong:
        reason = kTooLongReason;
        break;
    case Problem::TimedOut:
        reason = kTimedOutReason;
        break;
    }
    // No problem but no encoding is still a failure, so the encoding is dereferenced below only
    // when present.
    if (!read.encoding && reason.isEmpty())
        reason = kUnknownEncodingReason;
    if (!reason.isEmpty()) {
        FailImport(path, reason);
        emit imported(false);
        return;
    }
    // Entries as the rules read them (a line each, trimmed); one the list holds is not added again.
    QPlainTextEdit& edit = Edit(m_import.list);
    // Replace starts from empty text, so nothing counts as held and every entry read is added.
    QString text = m_import.mode == ImportMode::Add ? edit.toPlainText() : QString();
    const QStringList held = RuleEntries(text);
    const QSet<QString> entries(held.begin(), held.end());
    // Without this, the first added entry would join the list's last line: "a\nb" becomes "a\nb\n"
    // before entries are appended.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    int added = 0;
    // Example: the list holds a and b and the file has a and c; only c is appended, the text ends
    // "a\nb\nc\n", and added is 1.
    for (const QString& entry : read.entries) {
        if (entries.contains(entry))
            continue;
        text += entry + u'\n';
        ++added;
    }
    // The limit is on the whole resulting text, line ends included; on failure the list keeps its
    // old text.
    if (text.size() > AppSettings::kMaxListLength) {
        FailImport(path, kTooLongReason);
        emit imported(false);
        return;
    }
    // A successful import drops the message of an earlier failed import or export.
    m_fileProblem.clear();
    const QString name = QFileInfo(path).fileName();
    const QString encoding = EncodingName(*read.encoding);
    // The first arg fills the encoding and the file name, the second the count of entries added.
    m_importNote.setText(m_import.mode == ImportMode::Add ? kAddedText.arg(encoding, name).arg(added)
                                                          : kReplacedText.arg(encoding, name).arg(added));
    m_importNote.show();
    edit.setPlainText(text);  // shows the problems and tells of the change
    emit imported(true);
}

bool CListsPage::Export(List list, const QString& path)
{
    QFile file(path);
    QByteArray text = Edit(list).toPlainText().toUtf8();
    // Exported as UTF-8 without a byte-order mark, with a final line end added when missing; an
    // empty list writes an empty file.
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    // A failed open, a short write and a failed flush all end in the same message, with the file's
    // error text.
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
    // Kept so that ShowProblems can redraw them when a file problem comes or goes.
    m_ruleProblems = std::move(problems);
    ShowProblems();
}

void CListsPage::ShowProblems()
{
    QStringList lines;
    if (!m_fileProblem.isEmpty())
        lines.push_back(m_fileProblem);
    // Example: 13 problems show the first 10 one by one, then a line counting the other 3.
    for (std::size_t i = 0; i < std::min(m_ruleProblems.size(), kShownProblems); ++i) {
        const RuleProblem& problem = m_ruleProblems[i];
        // Entries longer than kShownEntryLength are cut to that many characters and end with an
        // ellipsis.
        const QString entry = problem.entry.size() > kShownEntryLength
                                  ? problem.entry.left(kShownEntryLength) + QChar(0x2026)
                                  : problem.entry;
        lines.push_back(kRuleProblemText.arg(problem.list).arg(problem.line).arg(entry, problem.reason));
    }
    if (m_ruleProblems.size() > kShownProblems)
        lines.push_back(kMoreProblemsText.arg(m_ruleProblems.size() - kShownProblems));
    m_problems.setText(lines.join(u'\n'));
    m_problems.setVisible(!lines.isEmpty());
}

}  // namespace zandrel
