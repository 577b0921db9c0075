#pragma once

#include "core/failure.h"

#include <QString>

namespace torvix::test {

// The code of a download's or a check's failure ("download:timeout"); empty when there is none.
template <class HasFailure>
QString reason_of(const HasFailure& r) {
    return r.failure ? update_failure_code(*r.failure) : QString();
}

}  // namespace torvix::test
