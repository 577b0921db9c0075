#pragma once

#include "platform/listen_claim.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace torvix {

// One window per user and program folder. The first start listens under a name of its own
// (instance_name()); a later start hands its command-line paths to it and ends. The self-test
// and the box modes never take part.

// For tests only: the name to listen and look under, in place of the per-user one, so that tests
// neither meet each other nor a program the user runs.
inline constexpr char INSTANCE_NAME_ENV[] = "TORVIX_INSTANCE_NAME";

// How long a later start waits for the first one to take its paths before running on its own.
inline constexpr int HAND_OVER_TIMEOUT_MS = 3000;

// The per-user name (a hash of the user and the contents folder), or the test name when set.
QString instance_name();

enum class HandOver {
    Delivered,  // the first start took the paths
    NoPrimary,  // nobody listens (nothing there, or a socket left by a crashed start)
    NoAnswer,   // something listens but did not take the paths in time
};
// Hands `paths` (absolute) to the start listening under `name`.
HandOver hand_over(const QString& name, const QStringList& paths,
                   int timeout_ms = HAND_OVER_TIMEOUT_MS);

// The first start's side: takes the paths later starts hand over.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    // Listens under `name`; a socket a crashed start left behind is removed first. False when
    // a start that is alive holds the name (on Windows, where the name alone does not keep a
    // second listener out, a claim of the name decides).
    bool listen(const QString& name);
    QString full_name() const { return server_.fullServerName(); }

Q_SIGNALS:
    // A later start handed these paths over (possibly none: it just wants the window).
    void paths_received(const QStringList& paths);

private:
    void on_connection();
    // Held while listening and let go after the server closes (declared first, so it goes last).
    std::unique_ptr<platform::ListenClaim> claim_;
    QLocalServer server_;
};

// What a start does: hand over and end, or go on with its own window, listening when it could.
struct InstanceClaim {
    bool handed_over = false;
    std::unique_ptr<InstanceServer> server;  // empty when another start holds the name
};
InstanceClaim claim_instance(const QString& name, const QStringList& paths,
                             int timeout_ms = HAND_OVER_TIMEOUT_MS);

}  // namespace torvix
