/*
 * Wraps a UTF-16 run in a first-strong isolate when any code point in it has a bidirectional class
 * that can reorder text, and returns it unchanged otherwise. NeedsIsolation scans code points,
 * joining surrogate pairs so characters beyond the basic plane get their own class. IsolatedRun
 * then copies the run, counting the isolates it opens, dropping any PDI without a match, and
 * closing the rest.
 */
#include "overlay/BidiIsolation.h"

#include <QChar>

#include "base/Unicode.h"

namespace zandrel {
namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

// Right-to-left letters, Arabic digits and every embedding, override and isolate control count;
// left-to-right letters, other digits and neutrals do not.
bool CanReorder(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool NeedsIsolation(std::u16string_view run)
{
    for (std::size_t i = 0; i < run.size(); ++i) {
        char32_t codePoint = run[i];
        // A lone or reversed surrogate is looked up as itself.
        if (IsHighSurrogate(codePoint) && i + 1 < run.size() && IsLowSurrogate(run[i + 1]))
            codePoint = JoinSurrogates(codePoint, run[++i]);
        if (CanReorder(QChar::direction(codePoint)))
            return true;
    }
    return false;
}

}  // namespace

QString IsolatedRun(std::u16string_view run)
{
    if (!NeedsIsolation(run))
        return QString::fromUtf16(run.data(), static_cast<qsizetype>(run.size()));
    QString out;
    // One unit for the FSI and one for the wrapper's PDI; closing still-open isolates can add
    // more.
    out.reserve(static_cast<qsizetype>(run.size()) + 2);
    out += QChar(kFirstStrongIsolate);
    qsizetype open = 0;  // isolates the run opened and has not closed yet
    for (const char16_t unit : run) {
        switch (unit) {
        case u'\u2066':  // LRI
        case u'\u2067':  // RLI
        case kFirstStrongIsolate:
            ++open;
            break;
        case kPopDirectionalIsolate:
            if (open == 0)
                continue;  // it would close the wrapper
            --open;
            break;
        default:
            break;
        }
        out += QChar(unit);
    }
    // The wrapper's PDI also ends any embedding or override the run left open.
    out += QString(open + 1, QChar(kPopDirectionalIsolate));
    return out;
}

}  // namespace zandrel
