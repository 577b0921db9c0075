#pragma once

#include <QProcessEnvironment>

namespace torvix::test {

// A started program of ours follows the system's language when none is chosen: these variables
// make the system a Chinese one, whatever the test machine's own locale (Wine takes its Windows
// locale from them too).
inline void as_chinese_system(QProcessEnvironment& env) {
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
}

}  // namespace torvix::test
