#pragma once

#include <optional>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/settings/AppSettings.h"
#include "app/settings/ColourButton.h"
#include "app/settings/ListFileReader.h"
#include "linerules/RuleList.h"

namespace zandrel {

// The settings box's page for block and highlight lists: four lists (one entry a line) that can be
// imported from and exported to a text file, regular expressions for keywords, only gifts and
// highlights, and the highlight colour. An import reads the file off the UI thread (see
// CListFileReader), then adds the file's entries that the list lacks (or replaces the list, if the
// streamer chooses), in whichever encoding the file was saved (see ListFileText), and says which it
// read. An entry or file that cannot be used is shown in red under the lists and changes nothing
// else: a binary file, a FIFO or a device (never opened for reading), a file too big, a read that
// takes too long. The entries
// are judged where the rules are compiled, off the UI thread: whoever holds the rules tells the
// page (ShowRuleProblems). UI thread.
class CListsPage : public QWidget {
    Q_OBJECT
public:
    enum class List { BlockedSenders, BlockedKeywords, HighlightedSenders, HighlightedKeywords };
    static inline const QString kTitle = QStringLiteral("屏蔽与高亮");
    static inline const QString kUnreadableText = QStringLiteral("无法读取 %1：%2");
    static inline const QString kUnwritableText = QStringLiteral("无法写入 %1：%2");
    static inline const QString kNotTextReason = QStringLiteral("不是文本文件");
    static inline const QString kUnknownEncodingReason =
        QStringLiteral("无法识别它的编码（可以导入 UTF-8、UTF-16 和 GB18030 编码的文本）");
    static inline const QString kTooLongReason = QStringLiteral("导入后列表太长");
    static inline const QString kTooLargeReason = QStringLiteral("文件太大");
    static inline const QString kNotAFileReason = QStringLiteral("不是普通文件（是管道、设备或文件夹）");
    static inline const QString kTimedOutReason = QStringLiteral("读取超时");
    // While the file is read: "正在读取 list.txt…".
    static inline const QString kReadingText = QStringLiteral("正在读取 %1…");
    // "已按 GB18030 编码读取 list.txt，新增 3 条": the encoding, the file, the entries added.
    static inline const QString kAddedText = QStringLiteral("已按 %1 编码读取 %2，新增 %3 条");
    static inline const QString kReplacedText = QStringLiteral("已按 %1 编码读取 %2，列表换成其中的 %3 条");
    enum class ImportMode { Add, Replace };
    static inline const QString kRuleProblemText = QStringLiteral("%1 第 %2 行“%3”无法使用：%4");
    static inline const QString kMoreProblemsText = QStringLiteral("另有 %1 处无法使用");
    // The problems shown one by one; the rest are counted. An entry is shown up to kShownEntryLength
    // characters.
    static constexpr std::size_t kShownProblems = 10;
    static constexpr int kShownEntryLength = 60;

    explicit CListsPage(const AppSettings& settings, QWidget* parent = nullptr);
    void Store(AppSettings& settings) const;

    QPlainTextEdit& Edit(List list);
    QCheckBox& Regex() { return m_regex; }
    QCheckBox& OnlyGifts() { return m_onlyGifts; }
    CColourButton& HighlightColour() { return m_highlightColour; }
    QLabel& Problems() { return m_problems; }
    // What the last import read.
    QLabel& ImportNote() { return m_importNote; }
    // Reads the file off the UI thread; once it is read, adds its entries that the list lacks, or
    // puts them in place of the list's. `imported` tells how it ended: false, shown in red, when the
    // file cannot be read or used. An import asked for while one reads supersedes it.
    void Import(List list, const QString& path, ImportMode mode = ImportMode::Add);
    bool IsImporting() const { return m_reader.IsReading(); }
    CListFileReader& Reader() { return m_reader; }
    bool Export(List list, const QString& path);
    // The entries that cannot be used under the rules in force (CLineFilter::Problems()).
    void ShowRuleProblems(std::vector<RuleProblem> problems);

signals:
    void changed();
    void imported(bool ok);

private:
    void ShowProblems();
    void FailImport(const QString& path, const QString& reason);
    void EndImport(const ListFileRead& read);
    // Asks whether the file adds to the list or replaces it; none when the streamer cancels.
    std::optional<ImportMode> AskImportMode(List list);

    QPlainTextEdit m_lists[4];
    QCheckBox m_regex;
    QCheckBox m_onlyGifts;
    CColourButton m_highlightColour;
    QLabel m_problems;
    QLabel m_importNote;
    QString m_fileProblem;
    std::vector<RuleProblem> m_ruleProblems;
    // The import under way: what it is for, while the reader reads.
    struct PendingImport {
        List list = List::BlockedSenders;
        QString path;
        ImportMode mode = ImportMode::Add;
    } m_import;
    CListFileReader m_reader;
};

}  // namespace zandrel
