#pragma once

#include "platform/system_load.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <optional>

namespace torvix {

// Latest machine load in percent; -1 means unknown.
struct ResourceLoad {
    double cpu = -1.0;
    double gpu = -1.0;
    double mem = -1.0;
};

// The NVIDIA query tool: the places the driver installs it (two on Windows, none elsewhere),
// then every PATH folder.
std::optional<QString> find_nvidia_smi();

// Test seam: replaces the driver's install places (a machine's own driver would otherwise answer
// before any stand-in); returns the places used until now.
QStringList set_nvidia_driver_places_for_tests(QStringList places);

// Reads the first GPU's utilisation from the tool's output (its first line as a number).
std::optional<double> parse_nvidia_smi_output(const QByteArray& output);

// The background thread that samples processor, memory and GPU load, every 2 s during a run and
// every 10 s otherwise, so slow system queries never block the window.
class ResourceSampler : public QThread {
    Q_OBJECT
public:
    static constexpr double RUN_PERIOD_SECS = 2.0;
    static constexpr double IDLE_PERIOD_SECS = 10.0;
    static constexpr int SLICE_MS = 500;
    static constexpr int NVIDIA_TIMEOUT_MS = 2000;

    // `running` is the run flag the sampler reads to choose its period.
    explicit ResourceSampler(const std::atomic<bool>& running, QObject* parent = nullptr);
    ~ResourceSampler() override;

    // Starts the thread unless it runs already; looks the NVIDIA tool up once.
    void res_start();
    // Asks the thread to end; it does within half a second (or after a running query returns).
    void stop();

    ResourceLoad snapshot() const;
    int samples_taken() const { return samples_.load(); }

protected:
    void run() override;

private:
    ResourceLoad take_sample();

    const std::atomic<bool>& running_;
    mutable QMutex res_lock_;
    ResourceLoad res_;
    QMutex stop_lock_;
    QWaitCondition stop_cv_;
    bool res_stop_ = false;
    std::optional<QString> nvidia_smi_;
    bool looked_up_ = false;
    std::atomic<int> samples_{0};
    platform::CpuLoad cpu_load_;  // used on the sampler thread only
};

}  // namespace torvix
