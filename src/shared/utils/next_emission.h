#pragma once

// co_await nextEmission(object, &Type::signal): the arguments of the signal's
// next emission (one value, or a tuple of them), resumed from the event loop.
//
// Why not qCoro(object, &signal): QCoro 0.8 connects its awaiter with a queued
// connection and disconnects only when the first queued call runs. A signal
// emitted twice before the loop turns queues two calls; the first resumes the
// coroutine, which may finish and free the awaiter, and the second then
// resumes freed memory. Here the first emission disarms the awaiter at once,
// and the queued resume holds only a weak reference to it.

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>

namespace detail {
template<typename... A>
struct EmissionResult {
    using type = std::tuple<std::decay_t<A>...>;
};
template<typename A>
struct EmissionResult<A> {
    using type = std::decay_t<A>;
};
} // namespace detail

template<typename T, typename... Args>
class NextEmission {
public:
    using Signal = void (T::*)(Args...);
    using Result = typename detail::EmissionResult<Args...>::type;

    NextEmission(T *object, Signal signal) : m_object(object), m_signal(signal) {}
    // Moved only before it is awaited (the coroutine machinery may do that).
    NextEmission(NextEmission &&) noexcept = default;
    NextEmission &operator=(NextEmission &&) = delete;
    NextEmission(const NextEmission &) = delete;
    NextEmission &operator=(const NextEmission &) = delete;
    ~NextEmission()
    {
        if (m_state)
            QObject::disconnect(m_state->connection);
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        if (!m_object)
            return false; // resume at once with an empty result
        m_state = std::make_shared<State>();
        m_state->awaiting = awaiting;
        T *object = m_object.data();
        std::weak_ptr<State> weak = m_state;
        m_state->connection = QObject::connect(
            object, m_signal, object,
            [weak, object](Args... args) {
                auto state = weak.lock();
                if (!state || state->result)
                    return;
                QObject::disconnect(state->connection);
                state->result.emplace(std::forward<Args>(args)...);
                QMetaObject::invokeMethod(
                    object,
                    [weak] {
                        if (auto s = weak.lock())
                            s->awaiting.resume();
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        return true;
    }
    Result await_resume()
    {
        if (!m_state || !m_state->result)
            return Result{};
        if constexpr (sizeof...(Args) == 1)
            return std::get<0>(*m_state->result);
        else
            return *m_state->result;
    }

private:
    struct State {
        std::coroutine_handle<> awaiting;
        std::optional<std::tuple<std::decay_t<Args>...>> result;
        QMetaObject::Connection connection;
    };
    QPointer<T> m_object;
    Signal m_signal;
    std::shared_ptr<State> m_state;
};

template<typename T, typename... Args>
NextEmission<T, Args...> nextEmission(T *object, void (T::*signal)(Args...))
{
    return NextEmission<T, Args...>(object, signal);
}
