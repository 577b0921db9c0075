/*
 * Builds the SVT-AV1 arguments, where a positive bit rate replaces the CRF, and lowers the
 * encoder's own logging through the child's environment, which must happen before the process
 * starts.
 */
#include "ffmpeg/av1_encoder.h"

#include "core/av1.h"

#include <QProcessEnvironment>

namespace torvix {

QStringList svt_av1_args(const VideoParams& vp, long long video_bps) {
    QStringList out{"-c:v",    "libsvtav1", "-preset",
                    vp.preset, "-g",        QString::number(SVT_AV1_KEYINT)};
    if (video_bps > 0) {
        out << "-b:v" << QString::number(video_bps);
    } else {
        out << "-crf" << QString::number(svt_crf(vp.crf));
    }
    return out;
}

void quiet_svt_log(QProcess& process) {
    QProcessEnvironment env = process.processEnvironment();
    // Empty means none was set: inserting SVT_LOG alone would strip the child of PATH and
    // everything else it inherits.
    if (env.isEmpty()) {
        env = QProcessEnvironment::systemEnvironment();
    }
    if (!env.contains(QStringLiteral("SVT_LOG"))) {
        // 1: errors only (0 fatal, 2 warnings, 3 the default information).
        env.insert(QStringLiteral("SVT_LOG"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
    }
}

}  // namespace torvix
