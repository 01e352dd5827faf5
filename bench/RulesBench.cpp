// Prints what the streamer's rules cost: judging a line against 0, 1,000 and 100,000 plain
// keywords, a catastrophic expression's cost per line, the compile of big lists (time and heap),
// and the UI thread's longest turn while someone types into a list of 1,000 or 100,000 entries in
// the settings box, with the overlay previewing each pause as the program does.
//   bench_rules [judge|catastrophic|compile|flood|typing|typing1k]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <time.h>

#include "app/settings/SettingsDlg.h"
#include "base/TextCodec.h"
#include "base/WindowMessage.h"
#include "linerules/LineFilter.h"
#include "overlay/BubbleDlg.h"
#include "room/QtMessageDispatcher.h"

namespace {

using namespace zandrel;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Heap in use, from the allocator's own count (its mapped blocks included).
double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The process's resident memory, from /proc.
double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The i-th keyword of an imported community list: four Chinese characters that chat lines below
// never hold, so that no line matches by chance; no keyword is the start of another, so that the
// automaton cannot leave any out.
QString keyword(int i)
{
    static const QString kAlphabet = QStringLiteral("广告代练加微信群号刷礼物低价出售账外挂免费领取福利推销");
    QString word;
    for (int digit = 0, n = i; digit < 4; ++digit, n /= kAlphabet.size())
        word += kAlphabet[n % kAlphabet.size()];
    return word;
}

QString plainList(int count)
{
    QString list;
    for (int i = 0; i < count; ++i)
        list += keyword(i) + u'\n';
    return list;
}

// Chat as it comes: a short line, and one as long as the overlay shows (1,023 characters).
const QString kShortLine = QStringLiteral("主播好厉害 666 这波操作可以 http://wiki.example.com/guide?id=42");
QString longLine()
{
    QString line;
    while (line.size() < 1023)
        line += kShortLine + u' ';
    return line.left(1023);
}

// Judges `line` `lines` times; the mean time per line.
double meanNs(const CLineFilter& filter, const QString& line, int lines, int* blocked = nullptr)
{
    int count = 0;
    const auto start = Clock::now();
    for (int i = 0; i < lines; ++i)
        count += filter.Judge(LineKind::Chat, u"viewer", u"1", line) == LineVerdict::Block;
    if (blocked)
        *blocked = count;
    return msSince(start) * 1e6 / lines;
}

// How many lines fit in about half a second, judged one by one.
int linesForHalfASecond(const CLineFilter& filter, const QString& line)
{
    const double one = meanNs(filter, line, 20);
    return std::clamp(static_cast<int>(5e8 / std::max(one, 1.0)), 20, 2'000'000);
}

void judgeCosts()
{
    for (const int count : {0, 1000, 100000}) {
        LineRuleSettings rules;
        rules.blockedKeywords = plainList(count);
        const auto start = Clock::now();
        const CLineFilter filter(rules);
        const double compileMs = msSince(start);
        const QString matching = QStringLiteral("看这里 ") + keyword(count > 0 ? count - 2 : 0) + u'!';
        for (const auto& [what, line] :
             {std::pair{"short line", kShortLine}, std::pair{"1,023 characters", longLine()}}) {
            const int lines = linesForHalfASecond(filter, line);
            std::printf("judge, %6d plain keywords, %-16s: %9.0f ns per line (compile %.0f ms)\n", count, what,
                        meanNs(filter, line, lines), compileMs);
        }
        if (count > 0) {
            int blocked = 0;
            meanNs(filter, matching, 1, &blocked);
            std::printf("judge, %6d plain keywords: a line holding the keyword before last is %s\n", count,
                        blocked ? "blocked" : "NOT blocked");
        }
    }
}

// A blocked expression that backtracks without end on a flood's line: the first lines and the rest.
void catastrophicCosts()
{
    const QString as(1000, u'a');
    const struct {
        const char* expression;
        QString line;
    } cases[] = {
        {"(a|aa)+$", as + u'!'},
        {"(a+)+$", as + u'!'},
        {"(x+x+)+y", QString(1000, u'x')},
        {"(a*)*b", as + QStringLiteral("cb")},
        {"(a|aa){1,14}c", as + QStringLiteral("bc")},
    };
    for (const auto& c : cases) {
        LineRuleSettings rules;
        rules.keywordsAreRegex = true;
        rules.blockedKeywords = QString::fromLatin1(c.expression);
        const CLineFilter filter(rules);
        // The first few lines one by one (each is what the UI thread stalls for), then the mean.
        QString first;
        for (int i = 0; i < 5; ++i)
            first += QStringLiteral(" %1").arg(meanNs(filter, c.line, 1) / 1e6, 0, 'f', 2);
        const int more = std::min(linesForHalfASecond(filter, c.line), 200000);
        std::printf("catastrophic %-14s on %4lld characters: the first 5 lines (ms):%s; then %.2f us per line, %zu "
                    "problems\n",
                    c.expression, static_cast<long long>(c.line.size()), qPrintable(first),
                    meanNs(filter, c.line, more) / 1e3, filter.Problems().size());
    }
}

void compileCosts()
{
    const auto measure = [](const char* what, const LineRuleSettings& rules) {
        const double before = heapMiB();
        const double rssBefore = rssMiB();
        const auto start = Clock::now();
        auto filter = std::make_unique<CLineFilter>(rules);
        const double ms = msSince(start);
        std::printf("compile %-48s: %8.1f ms, %6.1f MiB more heap, %6.1f MiB more resident, %zu problems\n", what, ms,
                    heapMiB() - before, rssMiB() - rssBefore, filter->Problems().size());
    };
    LineRuleSettings rules;
    rules.blockedKeywords = plainList(100000);
    measure("100,000 plain keywords", rules);
    rules.keywordsAreRegex = true;
    measure("100,000 keywords as expressions (plain words)", rules);
    QString expressions;
    for (int i = 0; i < 100000; ++i)
        expressions += keyword(i) + QStringLiteral("\\d+\n");
    rules.blockedKeywords = expressions;
    measure("100,000 expressions (word\\d+)", rules);
    expressions.clear();
    for (int i = 0; i < 1000; ++i)
        expressions += keyword(i) + QStringLiteral("\\d+\n");
    rules.blockedKeywords = expressions;
    measure("1,000 expressions (word\\d+)", rules);
}

// The UI thread's turns while keys are typed into a list of the settings box: a timer that fires at
// every turn of the event loop records the gaps between its firings, in time on the clock and in
// the thread's own CPU time (which other processes on a busy machine do not inflate).
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class TurnWatch {
public:
    TurnWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            const double cpu = threadCpuMs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void Start()
    {
        m_longest = m_longestCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    double Longest() const { return m_longest; }
    double LongestCpu() const { return m_longestCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
};

// Rules are compiled off the UI thread: until they are in force, the overlay judges by the old ones.
void waitForRules(const CRoomModel& room)
{
    while (room.RulesPending())
        QTest::qWait(5);
}

// A worker floods the shown overlay through its queue, as the session does, with lines that the
// blocked expressions cannot judge in their steps: lines per second, and the UI thread's longest
// turn meanwhile.
void floodWith(QApplication& app, const char* what, const QString& expressions, int count)
{
    CRoomModel overlayRoom;
    CBubbleDlg overlay(overlayRoom);
    overlay.show();
    LineRuleSettings rules;
    rules.keywordsAreRegex = true;
    rules.blockedKeywords = expressions;
    overlayRoom.SetRules(rules);
    waitForRules(overlayRoom);
    BarrageMessage line;
    line.SetCmd("cst");
    line.SetName("viewer");
    line.SetText(std::string(1000, 'a') + "!");
    TurnWatch watch;
    watch.Start();
    const auto start = Clock::now();
    std::thread worker([count, line, &queue = overlayRoom.Queue(), target = overlayRoom.Handle()] {
        for (int i = 0; i < count; ++i)
            queue.Push(target, {OverlayCommand::Kind::Line, line});
        queue.WaitUntilEmpty();
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    const double seconds = msSince(start) / 1e3;
    std::printf("flood of %d lines of 1,000 'a's, %-36s: %7.0f lines/s, longest UI turn %7.1f ms (CPU %7.1f ms)\n",
                count, what, count / seconds, watch.Longest(), watch.LongestCpu());
}

void floodCosts(QApplication& app)
{
    floodWith(app, "no expression", QString(), 5000);
    floodWith(app, "(a|aa)+$ blocked", QStringLiteral("(a|aa)+$"), 5000);
    floodWith(app, "(a+)+$ blocked", QStringLiteral("(a+)+$"), 5000);
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QStringLiteral("(a|aa)+$(?#%1)\n").arg(i);
    floodWith(app, "30 such expressions blocked", many, 5000);
}

void typingInto(const char* what, const QString& list, bool regex, int keys)
{
    CRoomModel overlayRoom;
    CBubbleDlg overlay(overlayRoom);
    overlay.show();
    AppSettings settings;
    settings.rules.blockedKeywords = list;
    settings.rules.keywordsAreRegex = regex;
    overlayRoom.SetRules(settings.rules);
    overlay.SetLineLook(settings.look);
    waitForRules(overlayRoom);
    // A full overlay, as in a busy room: a rule change judges its lines again.
    std::vector<BarrageMessage> lines;
    for (int i = 0; i < 500; ++i) {
        BarrageMessage line;
        line.SetCmd("cst");
        line.SetName(WideToAnsi(u"弹幕小王子"));
        line.SetText(WideToAnsi(kShortLine.toStdU16String()) + std::to_string(i));
        lines.push_back(std::move(line));
    }
    overlayRoom.AddLines(std::move(lines));
    QCoreApplication::processEvents();

    const auto open = Clock::now();
    double longestPreview = 0;
    CSettingsDlg box(settings, CBubbleDlg::DesignSize(), [&](const AppSettings& shown) {
        const auto start = Clock::now();
        overlayRoom.SetRules(shown.rules);
        overlay.SetLineLook(shown.look);
        longestPreview = std::max(longestPreview, msSince(start));
    });
    // As the main window wires them: the page shows the problems of the rules in force.
    double longestProblems = 0;
    QObject::connect(&overlayRoom, &CRoomModel::rulesChanged, &box, [&] {
        const auto start = Clock::now();
        box.Lists().ShowRuleProblems(overlayRoom.Filter().Problems());
        longestProblems = std::max(longestProblems, msSince(start));
    });
    box.show();
    box.Tabs().setCurrentWidget(&box.Lists());
    QPlainTextEdit& edit = box.Lists().Edit(CListsPage::List::BlockedKeywords);
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    const double openMs = msSince(open);

    TurnWatch watch;
    watch.Start();
    // A key every 150 ms (a typist's pace), then the pause after which the preview comes.
    const QString typed = QStringLiteral("newword");
    for (int i = 0; i < keys; ++i) {
        QTest::keyClick(&edit, typed[i % typed.size()].toLatin1());
        QTest::qWait(150);
    }
    const double typing = watch.Longest();
    const double typingCpu = watch.LongestCpu();
    watch.Start();
    const auto pause = Clock::now();
    QTest::qWait(300);  // the preview
    while (overlayRoom.RulesPending() && msSince(pause) < 60000)
        QTest::qWait(10);
    const double ready = msSince(pause);
    QTest::qWait(200);
    // What the pause's turns are made of.
    auto start = Clock::now();
    const AppSettings shown = box.Settings();
    const double settingsMs = msSince(start);
    start = Clock::now();
    overlay.RefreshAllMessages();
    const double refreshMs = msSince(start);
    start = Clock::now();
    box.Lists().ShowRuleProblems(overlayRoom.Filter().Problems());
    const double problemsMs = msSince(start);
    std::printf("  the pause: reading the box %.1f ms, the overlay taking the rules %.1f ms, laying out the overlay's "
                "%zu lines again %.1f ms, the problems %.1f ms (%.1f ms as they came)\n",
                settingsMs, longestPreview, overlayRoom.Lines().size(), refreshMs, problemsMs, longestProblems);
    static_cast<void>(shown);
    std::printf("typing %d keys into %-34s: longest UI turn %5.1f ms (CPU %5.1f ms) while typing, %5.1f ms (CPU %5.1f "
                "ms) in the pause after; rules in force %.0f ms after the last key (opening the box %.0f ms)\n",
                keys, what, typing, typingCpu, watch.Longest(), watch.LongestCpu(), ready + 150, openMs);
}

void typingCosts(bool small)
{
    typingInto("1,000 plain keywords", plainList(1000), false, 10);
    if (small)
        return;
    QString expressions;
    for (int i = 0; i < 1000; ++i)
        expressions += keyword(i) + QStringLiteral("\\d+\n");
    typingInto("1,000 expressions", expressions, true, 10);
    typingInto("100,000 plain keywords", plainList(100000), false, 5);
    typingInto("100,000 keywords as expressions", plainList(100000), true, 3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallDispatcher(std::make_shared<CQtMessageDispatcher>(&app));
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&](const char* part) {
        return QString::fromLatin1(part).startsWith(only) || only.startsWith(QLatin1String(part));
    };
    if (wanted("judge"))
        judgeCosts();
    if (wanted("catastrophic"))
        catastrophicCosts();
    if (wanted("compile"))
        compileCosts();
    if (wanted("flood"))
        floodCosts(app);
    if (wanted("typing"))
        typingCosts(only == QLatin1String("typing1k"));
    InstallDispatcher(nullptr);
    return 0;
}
