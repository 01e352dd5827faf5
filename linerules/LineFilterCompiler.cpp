#include "linerules/LineFilterCompiler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/WindowMessage.h"

namespace zandrel {
namespace {

QStringView view(const std::u16string& text) { return QStringView(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// What the UI thread and the compile thread share. The compile thread holds it too, so that a
// thread left to end alone never touches freed memory.
struct CLineFilterCompiler::Shared {
    explicit Shared(CPostedResult<CompiledFilter>::Sender sender) : results(std::move(sender)) {}

    std::mutex mutex;
    std::condition_variable wake;   // a request, or the stop
    std::condition_variable ended;  // the compile thread is done
    std::optional<FilterRequest> request;
    std::uint64_t requestNumber = 0;
    std::atomic<std::uint64_t> latest{0};  // the number of the last compile asked for
    std::atomic<bool> stopping{false};
    bool done = false;
    // Where results go: a mailbox the compiler takes them from on the UI thread. One handed over
    // after the compiler is gone is dropped with the mailbox.
    CPostedResult<CompiledFilter>::Sender results;
    std::function<void(std::uint64_t, Stage)> testHook;
};

CLineFilterCompiler::CLineFilterCompiler(std::function<void(CompiledFilter)> ready, QObject* parent)
    : QObject(parent), m_ready(std::move(ready)),
      m_results([this](std::uint64_t number, CompiledFilter compiled) { Land(number, std::move(compiled)); }),
      m_shared(std::make_shared<Shared>(m_results.MakeSender()))
{}

CLineFilterCompiler::~CLineFilterCompiler()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->ended.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this] { return m_shared->done; })) {
        lock.unlock();
        m_thread.join();
    } else {
        m_thread.detach();  // it holds its own share of the state
    }
}

void CLineFilterCompiler::SetTestHook(std::function<void(std::uint64_t, Stage)> hook)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->testHook = std::move(hook);
}

void CLineFilterCompiler::Compile(FilterRequest request)
{
    ZANDREL_ASSERT_UI_THREAD();
    ++m_nAsked;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->request = std::move(request);  // one not yet started is dropped
        m_shared->requestNumber = m_nAsked;
        m_shared->latest = m_nAsked;  // one under way stops
    }
    m_shared->wake.notify_one();
    if (!m_thread.joinable())
        m_thread = std::thread(Run, m_shared);
}

void CLineFilterCompiler::Run(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        FilterRequest request;
        std::uint64_t number = 0;
        std::function<void(std::uint64_t, Stage)> hook;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || shared->request.has_value(); });
            if (shared->stopping)
                break;
            request = std::move(*shared->request);
            shared->request.reset();
            number = shared->requestNumber;
            hook = shared->testHook;
        }
        const auto superseded = [&] { return shared->stopping || shared->latest != number; };
        CompiledFilter compiled;
        auto filter = std::make_shared<const CLineFilter>(request.rules, request.turnedOff, superseded);
        compiled.verdicts.reserve(request.lines.size());
        for (const LineToJudge& line : request.lines) {
            if (superseded())
                break;
            compiled.verdicts.push_back(filter->Judge(line.kind, view(line.name), view(line.uid), view(line.text)));
        }
        if (superseded())
            continue;
        compiled.filter = std::move(filter);
        compiled.rules = std::move(request.rules);
        if (hook)
            hook(number, Stage::Built);
        if (superseded())
            continue;
        shared->results.Post(number, std::move(compiled));
        if (hook)
            hook(number, Stage::HandedOver);
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->done = true;
    }
    shared->ended.notify_all();
}

void CLineFilterCompiler::Land(std::uint64_t number, CompiledFilter compiled)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (number != m_nAsked)
        return;  // a newer compile was asked for after this one was handed over
    m_nLanded = number;
    m_ready(std::move(compiled));
}

}  // namespace zandrel
