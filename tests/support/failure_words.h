#pragma once

#include "table/failure_text.h"

#include <QString>
#include <optional>

namespace torvix::test {

// The failure of a result or a task as the user reads it; nothing when there is none.
template <class HasFailure>
requires requires(const HasFailure& r) {
    r.failure;
}
std::optional<QString> error_of(const HasFailure& r) {
    return r.failure ? std::optional<QString>(failure_text(*r.failure)) : std::nullopt;
}

// The same for a target-size plan's refusal.
template <class HasRefusal>
requires requires(const HasRefusal& p) {
    p.refusal;
}
std::optional<QString> error_of(const HasRefusal& p) {
    return p.refusal ? std::optional<QString>(failure_text(*p.refusal)) : std::nullopt;
}

// A measurement's failure as the user reads it; empty when there is none (a cancel).
inline QString words_of(const std::optional<Failure>& f) {
    return f ? failure_text(*f) : QString();
}

}  // namespace torvix::test
