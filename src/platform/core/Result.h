#pragma once
// The outcome of an operation that can fail, for code below the windows: success, or a failure
// with its reason in the user's words. Such code shows nothing itself; the window that asked
// turns a failure into its message box, status text or log line. Exceptions never cross a
// library's boundary: a library that uses them inside catches them and returns one of these.
//
//   TStatus Save(...);              if (const TStatus s = Save(...); !s) Show(s.Reason());
//   TResult<QImage> Load(...);      if (auto r = Load(...)) Use(*r); else Show(r.Reason());

#include <QString>

#include <optional>
#include <utility>

class [[nodiscard]] TStatus {
public:
    static TStatus Success() { return TStatus(); }
    static TStatus Failure(QString reason) { return TStatus(std::move(reason)); }

    bool Ok() const { return !Failed; }
    explicit operator bool() const { return Ok(); }
    // Empty for a success.
    const QString& Reason() const { return Why; }

private:
    TStatus() = default;
    explicit TStatus(QString reason) : Failed(true), Why(std::move(reason)) {}

    bool Failed = false;
    QString Why;
};

template <typename T> class [[nodiscard]] TResult {
public:
    TResult(T value) : Value(std::move(value)) {} // a success, as a plain value converts
    TResult(const TStatus& failure) : Why(failure.Reason()) {} // a failure, as a TStatus converts
    static TResult Failure(QString reason) { return TResult(TStatus::Failure(std::move(reason))); }

    bool Ok() const { return Value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Empty for a success.
    const QString& Reason() const { return Why; }
    TStatus Status() const { return Ok() ? TStatus::Success() : TStatus::Failure(Why); }

    // Only for a success.
    T& operator*() { return *Value; }
    const T& operator*() const { return *Value; }
    T* operator->() { return &*Value; }
    const T* operator->() const { return &*Value; }

private:
    std::optional<T> Value;
    QString Why;
};
