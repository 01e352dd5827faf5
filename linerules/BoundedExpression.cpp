#include "linerules/BoundedExpression.h"

#include <algorithm>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace zandrel {
namespace {

// The heap a match may use for its backtracking, in KiB: a few thousand levels of nested groups.
constexpr std::uint32_t kHeapLimitKiB = 4096;

// Unicode, any case (simple folding, \w and \d ASCII), as the keywords have always been read.
// Invalid UTF-16 in a text (a lone surrogate) never matches a character but does not stop the
// match. A step is counted before each item of the expression (the automatic callouts), which
// bounds the whole match, not only the backtracking at one start. \C, which can split a
// character, is refused. No JIT: its memory per expression and its way of counting differ.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF | PCRE2_AUTO_CALLOUT | PCRE2_NEVER_BACKSLASH_C;

struct StepCount {
    std::uint32_t used = 0;
    std::uint32_t limit = 0;
};

int countStep(pcre2_callout_block* /*block*/, void* data)
{
    auto* count = static_cast<StepCount*>(data);
    return ++count->used > count->limit ? PCRE2_ERROR_CALLOUT : 0;
}

// What a match needs besides the expression: made once per thread that judges, and kept. The
// match data holds one pair (where the match is), which is all that is asked.
class CMatchScratch {
public:
    CMatchScratch() : m_context(pcre2_match_context_create(nullptr)), m_data(pcre2_match_data_create(1, nullptr))
    {
        pcre2_set_heap_limit(m_context, kHeapLimitKiB);
    }
    ~CMatchScratch()
    {
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
    }
    CMatchScratch(const CMatchScratch&) = delete;
    CMatchScratch& operator=(const CMatchScratch&) = delete;

    pcre2_match_context* Context() { return m_context; }
    pcre2_match_data* Data() { return m_data; }

private:
    pcre2_match_context* m_context;
    pcre2_match_data* m_data;
};

CMatchScratch& scratch()
{
    thread_local CMatchScratch scratch;
    return scratch;
}

QString errorText(int code)
{
    PCRE2_UCHAR message[256];
    const int length = pcre2_get_error_message(code, message, sizeof message / sizeof message[0]);
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(message), length)
                      : QStringLiteral("错误 %1").arg(code);
}

}  // namespace

void CBoundedExpression::CodeDeleter::operator()(pcre2_real_code_16* code) const { pcre2_code_free(code); }

CBoundedExpression::CBoundedExpression(QStringView pattern)
{
    if (pattern.size() > kMaxLength) {
        m_error = QStringLiteral("表达式太长（最多 %1 个字符）").arg(kMaxLength);
        return;
    }
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    int code = 0;
    PCRE2_SIZE offset = 0;
    m_code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), static_cast<PCRE2_SIZE>(pattern.size()),
                               kCompileOptions, &code, &offset, context));
    pcre2_compile_context_free(context);
    if (!m_code) {
        m_error = QStringLiteral("%1（第 %2 个字符处）").arg(errorText(code)).arg(offset + 1);
        return;
    }
    std::size_t bytes = 0;
    pcre2_pattern_info(m_code.get(), PCRE2_INFO_SIZE, &bytes);
    if (bytes > kMaxCompiledBytes) {
        m_code.reset();
        m_error =
            QStringLiteral("表达式展开后太大（%1 KB，最多 %2 KB）").arg(bytes / 1024).arg(kMaxCompiledBytes / 1024);
    }
}

CBoundedExpression::CBoundedExpression(CBoundedExpression&&) noexcept = default;
CBoundedExpression& CBoundedExpression::operator=(CBoundedExpression&&) noexcept = default;
CBoundedExpression::~CBoundedExpression() = default;

CBoundedExpression::Outcome CBoundedExpression::Match(QStringView text, std::uint32_t maxSteps,
                                                      std::uint32_t* steps) const
{
    if (steps)
        *steps = 0;
    if (!m_code)
        return Outcome::NoMatch;
    // A library that is given no text may take it for a missing one.
    static constexpr char16_t kNothing[] = u"";
    const auto* units = text.isEmpty() ? kNothing : text.utf16();
    CMatchScratch& match = scratch();
    StepCount count{0, maxSteps};
    pcre2_set_callout(match.Context(), countStep, &count);
    // Also the library's own count, which starts again at each start in the text: never the
    // tighter bound, but one that holds should the callouts be left out of some item.
    pcre2_set_match_limit(match.Context(), std::max<std::uint32_t>(maxSteps, 1));
    const int result = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(units),
                                   static_cast<PCRE2_SIZE>(text.size()), 0, 0, match.Data(), match.Context());
    pcre2_set_callout(match.Context(), nullptr, nullptr);
    if (steps)
        *steps = std::min(count.used, maxSteps);
    if (result >= 0)
        return Outcome::Match;  // 0: more groups than the one pair, matched all the same
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    // The step count, the library's own limits or its memory: the expression could not say.
    return Outcome::Exceeded;
}

}  // namespace zandrel
