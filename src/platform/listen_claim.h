#pragma once

#include <QString>

namespace torvix::platform {

// The right to listen under a local server name, held by one process at a time.
// On Windows a local server's name is a named pipe, and any process may add instances to a pipe
// that exists (Qt does not create it as the first instance only), so a second listener would
// take connections meant for the first. A named mutex of the same name decides there: the first
// process to create it holds it until it lets go or ends, a crash included. On Linux the name is
// a socket file whose bind succeeds once, so the claim is always granted and the bind decides.
class ListenClaim {
public:
    explicit ListenClaim(const QString& name);
    ~ListenClaim();
    ListenClaim(const ListenClaim&) = delete;
    ListenClaim& operator=(const ListenClaim&) = delete;

    // False when another process that is alive holds the name.
    bool held() const { return held_; }

private:
    bool held_ = false;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;  // the mutex
#endif
};

}  // namespace torvix::platform
