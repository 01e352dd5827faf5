#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QString>
#include <QStringView>

struct pcre2_real_code_16;

namespace zandrel {

// One of the streamer's regular expressions (Perl syntax, any case), found anywhere in a text at a
// bounded cost: a match that takes more than its steps ends as exceeded, whatever the expression
// and the text. A step is one item of the expression tried at one place of the text, so the count
// is the same on every machine; 50,000 steps take about half a millisecond here.
// Immutable once compiled: any thread may match (each thread keeps its own scratch space).
class CBoundedExpression {
public:
    static constexpr std::uint32_t kMaxSteps = 50'000;
    static constexpr int kMaxLength = 1000;                      // characters of an expression
    static constexpr std::size_t kMaxCompiledBytes = 16 * 1024;  // an expression as compiled

    enum class Outcome { Match, NoMatch, Exceeded };

    explicit CBoundedExpression(QStringView pattern);
    CBoundedExpression(CBoundedExpression&&) noexcept;
    CBoundedExpression& operator=(CBoundedExpression&&) noexcept;
    ~CBoundedExpression();

    bool IsValid() const { return m_code != nullptr; }
    // Why it cannot be used, as the settings box shows it.
    const QString& Error() const { return m_error; }
    // Whether the expression matches somewhere in `text`, in at most `maxSteps` steps (and within
    // the memory bound); `steps`, when given, gets the steps it took. An expression that cannot be
    // used matches nothing.
    Outcome Match(QStringView text, std::uint32_t maxSteps = kMaxSteps, std::uint32_t* steps = nullptr) const;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_16* code) const;
    };
    std::unique_ptr<pcre2_real_code_16, CodeDeleter> m_code;
    QString m_error;
};

}  // namespace zandrel
