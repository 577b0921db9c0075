/*
 * Samples processor, memory and NVIDIA GPU load on a thread of its own and keeps the latest result
 * for other threads to copy. res_start() prepares the tool path and the stop flag before the
 * thread starts; run() then wakes in short slices and calls take_sample() once the period has
 * passed. The published figures and the stop flag have separate locks, and a condition variable
 * cuts a slice short on a stop.
 */
#include "app/resource_sampler.h"

#include "app/log_category.h"
#include "platform/child_process.h"
#include "platform/system_load.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <exception>
#include <utility>

namespace torvix {

namespace {

QStringList& driver_places() {
#ifdef Q_OS_WIN
    static QStringList places{
        QStringLiteral("C:\\Windows\\System32\\nvidia-smi.exe"),
        QStringLiteral("C:\\Program Files\\NVIDIA Corporation\\NVSMI\\nvidia-smi.exe")};
#else
    static QStringList places;
#endif
    return places;
}

}  // namespace

QStringList set_nvidia_driver_places_for_tests(QStringList places) {
    return std::exchange(driver_places(), std::move(places));
}

std::optional<QString> find_nvidia_smi() {
#ifdef Q_OS_WIN
    const QString exe = QStringLiteral("nvidia-smi.exe");
#else
    const QString exe = QStringLiteral("nvidia-smi");
#endif
    // Order decides: the driver's own places are tried before PATH, and the first existing file
    // wins.
    QStringList candidates = driver_places();
    for (const QString& dir :
         qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        candidates << QDir(dir).filePath(exe);
    }
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return std::nullopt;
}

// "37\r\n12" gives 37, since trimming drops the carriage return. Empty output gives one empty
// line, which is no number, so nullopt.
std::optional<double> parse_nvidia_smi_output(const QByteArray& output) {
    const QByteArray first = output.split('\n').value(0).trimmed();
    bool ok = false;
    const double v = first.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

ResourceSampler::ResourceSampler(const std::atomic<bool>& running, QObject* parent)
    : QThread(parent), running_(running) {
    setObjectName(QStringLiteral("res-sampler"));
}

// The thread uses this object's members, so it has to end before they are destroyed.
ResourceSampler::~ResourceSampler() {
    stop();
    wait();
}

void ResourceSampler::res_start() {
    if (isRunning()) {
        return;
    }
    // Done before start(), so the new thread reads the path without a lock. A failed search is
    // remembered as well and not repeated.
    if (!looked_up_) {
        nvidia_smi_ = find_nvidia_smi();
        looked_up_ = true;
    }
    {
        // A flag left set by an earlier stop() would end the new thread after its first sample.
        QMutexLocker lock(&stop_lock_);
        res_stop_ = false;
    }
    start(QThread::LowPriority);
}

void ResourceSampler::stop() {
    QMutexLocker lock(&stop_lock_);
    res_stop_ = true;
    stop_cv_.wakeAll();
}

ResourceLoad ResourceSampler::snapshot() const {
    QMutexLocker lock(&res_lock_);
    return res_;
}

// Fills the figures in order and returns at the first of processor or memory that fails, leaving
// the later ones at -1. A missing tool or an unreadable answer costs only the GPU figure.
ResourceLoad ResourceSampler::take_sample() {
    ResourceLoad load;
    const auto cpu = cpu_load_.sample();
    if (!cpu) {
        return load;
    }
    load.cpu = *cpu;
    const auto mem = platform::memory_load_percent();
    if (!mem) {
        return load;
    }
    load.mem = *mem;
    if (nvidia_smi_) {
        QProcess query;
        platform::prepare_child(query);
        if (platform::start_child(query, *nvidia_smi_,
                                  {QStringLiteral("--query-gpu=utilization.gpu"),
                                   QStringLiteral("--format=csv,noheader,nounits")},
                                  NVIDIA_TIMEOUT_MS) &&
            query.waitForFinished(NVIDIA_TIMEOUT_MS)) {
            if (const auto gpu = parse_nvidia_smi_output(query.readAllStandardOutput())) {
                load.gpu = *gpu;
            }
        } else {
            // Reached after a failed start as well as after a timeout.
            platform::kill_child(query, 1000);
        }
    }
    return load;
}

void ResourceSampler::run() {
    // Above both periods, so the first pass samples at once.
    double counter = 999.0;
    while (true) {
        // Read anew on each pass: if a run begins 4 s after an idle sample, 4.0 already exceeds
        // 2.0 and the next pass samples.
        const double period = running_.load() ? RUN_PERIOD_SECS : IDLE_PERIOD_SECS;
        if (counter >= period) {
            counter = 0.0;
            ResourceLoad load;
            try {
                load = take_sample();
            } catch (const std::exception& e) {
                // The assignment did not happen, so load still holds -1 throughout and is
                // published as unknown instead of the previous figures.
                qCWarning(log_app) << "resource sample failed:" << e.what();
            } catch (...) {
                // The platform's load readers may throw what is no std::exception; the sampler
                // thread lives on.
                qCWarning(log_app) << "resource sample failed: unknown exception";
            }
            {
                // Taken only for the copy; the slow queries run outside it, so snapshot() does not
                // wait for them.
                QMutexLocker lock(&res_lock_);
                res_ = load;
            }
            ++samples_;
        }
        // Held from the check into the wait, which releases it while sleeping, so a stop() between
        // the two cannot be missed.
        QMutexLocker lock(&stop_lock_);
        if (res_stop_) {
            return;
        }
        stop_cv_.wait(&stop_lock_, SLICE_MS);
        if (res_stop_) {
            return;
        }
        // Counts slices, not clock time: a 2 s period is four slices of 0.5, and the time a sample
        // takes comes on top.
        counter += SLICE_MS / 1000.0;
    }
}

}  // namespace torvix
