// admtool's one error model: every piece that can fail returns a Result,
// whose error says what kind of failure it is; main alone prints it and
// picks the exit status by its kind.
#ifndef ADMTOOL_RESULT_H
#define ADMTOOL_RESULT_H

#include <string>
#include <utility>
#include <variant>

namespace admtool {

enum class ErrorKind {
    kUsage,     // options or arguments that do not parse or do not fit together
    kInput,     // an input that cannot be read or taken, or a result that cannot be written
    kInternal,  // a fault of the tool itself
};

struct Error {
    ErrorKind kind;
    std::string message;
};

inline Error UsageError(std::string message) { return Error{ErrorKind::kUsage, std::move(message)}; }
inline Error InputError(std::string message) { return Error{ErrorKind::kInput, std::move(message)}; }
inline Error InternalError(std::string message) { return Error{ErrorKind::kInternal, std::move(message)}; }

// A value or the error that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
public:
    // Implicit, so that a function returns its value or its error alike.
    // cppcheck-suppress noExplicitConstructor
    Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    // cppcheck-suppress noExplicitConstructor
    Result(Error error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T &operator*() { return std::get<T>(state_); }
    const T &operator*() const { return std::get<T>(state_); }
    T *operator->() { return &std::get<T>(state_); }
    const T *operator->() const { return &std::get<T>(state_); }
    const Error &error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

// What a step that makes nothing returns on success.
struct Done {};
using Status = Result<Done>;

} // namespace admtool

#endif
