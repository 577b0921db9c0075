/*
 * Chooses the hardware encoder, decoder and GPU picture path for one encode, and remembers what
 * worked or failed for the rest of the process. choose_hw() is the way in: it rules out formats by
 * their options, then asks a probe for an encoder, and only for NVENC goes on to the decoder table
 * and the GPU flags. A probe finds its encoder by running short test encodes as child processes.
 * The mark functions feed failures from real encodes back into g_hw, so later choices avoid them.
 * Everything in g_hw is read and written under g_hw_lock.
 */
#include "ffmpeg/hw_select.h"

#include "core/av1.h"
#include "core/profiles.h"
#include "platform/child_process.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace torvix {

namespace {

struct HwState : HwStateSnapshot {
    // Bumped by every reset, so a probe that started before a reset does not publish its result.
    quint64 generation = 0;
};

// Guards g_hw. A QMutex is not recursive by default, so code holding it must not call another
// function here that locks it.
QMutex g_hw_lock;
HwState g_hw;

// Order is preference: first_working() stops at the first pass, so where both h264_nvenc and
// h264_amf work, h264_nvenc is taken.
const char* const HW_CANDIDATES[] = {"h264_nvenc", "h264_qsv", "h264_amf"};
const char* const AV1_HW_CANDIDATES[] = {"av1_nvenc", "av1_qsv", "av1_amf"};

struct DecoderEntry {
    const char* codec;
    const char* decoder;
};
// Keys are lower case because probe_hw_decoder() lowers the name it looks up.
const DecoderEntry HWDEC_BY_CODEC[] = {
    {"h264", "h264_cuvid"},        {"avc1", "h264_cuvid"},   {"hevc", "hevc_cuvid"},
    {"h265", "hevc_cuvid"},        {"vp9", "vp9_cuvid"},     {"vp8", "vp8_cuvid"},
    {"av1", "av1_cuvid"},          {"mpeg4", "mpeg4_cuvid"}, {"mpeg2video", "mpeg2_cuvid"},
    {"mpeg1video", "mpeg1_cuvid"}, {"vc1", "vc1_cuvid"},     {"mjpeg", "mjpeg_cuvid"},
};

const char* const PIX8[] = {"yuv420p", "yuvj420p", "nv12"};

// Three black frames through the encoder to the null output; exit status 0 in time means it works.
bool encoder_works(const QString& ffmpeg, const QString& encoder) {
    auto process = platform::make_child_process();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QStringList args = {"-y",        "-hide_banner",
                              "-loglevel", "error",
                              "-f",        "lavfi",
                              "-i",        "color=c=black:s=256x256:d=0.3",
                              "-frames:v", "3",
                              "-c:v",      encoder,
                              "-f",        "null",
                              "-"};
    if (!platform::start_child(*process, ffmpeg, args, HW_PROBE_TIMEOUT_MS)) {
        platform::kill_child(*process);
        return false;
    }
    // A test that hangs counts as a failed one.
    if (!process->waitForFinished(HW_PROBE_TIMEOUT_MS)) {
        platform::kill_child(*process);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash has to be ruled out as
    // well.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

// The encoders the ffmpeg lists; nothing when it cannot be asked in time.
QStringList encoders_of(const QString& ffmpeg) {
    auto process = platform::make_child_process();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!platform::start_child(*process, ffmpeg, {"-hide_banner", "-encoders"},
                               HW_PROBE_TIMEOUT_MS) ||
        !process->waitForFinished(HW_PROBE_TIMEOUT_MS)) {
        platform::kill_child(*process);
        return {};
    }
    // The exit status is not looked at: output without the table's dashed line parses to an empty
    // list.
    return listed_encoders(QString::fromUtf8(process->readAllStandardOutput()));
}

// The first of `to_test` that passes the encoder test.
std::optional<QString> first_working(const QString& ffmpeg, const QStringList& to_test) {
    // Tests run one after another, so timeouts add up: three hanging candidates hold the caller
    // for at least 45 s.
    for (const QString& c : to_test) {
        if (encoder_works(ffmpeg, c)) {
            return c;
        }
    }
    return std::nullopt;
}

}  // namespace

QStringList av1_hw_candidates() {
    QStringList out;
    for (const char* c : AV1_HW_CANDIDATES) {
        out << QString::fromLatin1(c);
    }
    return out;
}

QStringList listed_encoders(const QString& listing) {
    // " V....D libx264   libx264 H.264 ..." after the legend, which ends with " ------".
    QStringList out;
    // Legend lines must be skipped, as they look like entries: " V..... = Video" also opens with a
    // six-character word and would yield an encoder named "=".
    bool table = false;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!table) {
            table = words.size() == 1 && words.front().startsWith(QLatin1String("---"));
            continue;
        }
        if (words.size() >= 2 && words.front().size() == 6) {
            out << words.at(1);
        }
    }
    return out;
}

QStringList hw_candidates() {
    QStringList out;
    for (const char* c : HW_CANDIDATES) {
        out << QString::fromLatin1(c);
    }
    return out;
}

QString hw_family(const QString& encoder) {
    const qsizetype i = encoder.indexOf(QLatin1Char('_'));
    return i < 0 ? encoder : encoder.mid(i + 1);
}

std::optional<QString> probe_hw_encoder(const QString& ffmpeg) {
    QStringList to_test;
    quint64 generation = 0;
    {
        QMutexLocker lock(&g_hw_lock);
        // An empty result here means either that no encoder was found or that another thread is
        // still testing.
        if (g_hw.probed) {
            return g_hw.hw;
        }
        // Claimed before the tests start, so that two threads do not run them side by side.
        g_hw.probed = true;
        generation = g_hw.generation;
        for (const QString& c : hw_candidates()) {
            if (!g_hw.blacklist.contains(c)) {
                to_test << c;
            }
        }
    }
    // The lock is not held while the test children run: other encodes go on meanwhile.
    const std::optional<QString> found = first_working(ffmpeg, to_test);
    QMutexLocker lock(&g_hw_lock);
    // A probe begun at generation 4 finds 5 here if an encoder was given up meanwhile. Its result
    // is then stale and is dropped, and this caller gets no hardware encoder.
    if (g_hw.generation == generation && found && !g_hw.blacklist.contains(*found)) {
        g_hw.hw = found;
        return found;
    }
    return std::nullopt;
}

std::optional<QString> probe_av1_hw_encoder(const QString& ffmpeg) {
    quint64 generation = 0;
    {
        QMutexLocker lock(&g_hw_lock);
        if (g_hw.av1_probed) {
            return g_hw.av1_hw;
        }
        g_hw.av1_probed = true;
        generation = g_hw.generation;
    }
    // Runs without the lock, like the tests. If ffmpeg cannot be asked, the list is empty, so no
    // candidate is tested.
    const QStringList listed = encoders_of(ffmpeg);
    QStringList to_test;
    {
        QMutexLocker lock(&g_hw_lock);
        for (const QString& c : av1_hw_candidates()) {
            if (listed.contains(c) && !g_hw.blacklist.contains(c)) {
                to_test << c;
            }
        }
    }
    const std::optional<QString> found = first_working(ffmpeg, to_test);
    QMutexLocker lock(&g_hw_lock);
    if (g_hw.generation == generation && found && !g_hw.blacklist.contains(*found)) {
        g_hw.av1_hw = found;
        return found;
    }
    return std::nullopt;
}

std::optional<QString> probe_hw_decoder(const QString& vcodec) {
    const QString key = vcodec.trimmed().toLower();
    for (const auto& e : HWDEC_BY_CODEC) {
        if (key == QLatin1String(e.codec)) {
            // Failures are kept by decoder name, so one seen with "h264" also rules out "avc1",
            // which shares h264_cuvid.
            const QString decoder = QString::fromLatin1(e.decoder);
            QMutexLocker lock(&g_hw_lock);
            if (g_hw.bad_decoders.contains(decoder)) {
                return std::nullopt;
            }
            return decoder;
        }
    }
    return std::nullopt;
}

bool is_8bit_pix(const QString& pix_fmt) {
    const QString key = pix_fmt.trimmed().toLower();
    // Whole names are compared, so "yuv420p10le" does not pass as "yuv420p".
    return std::any_of(std::begin(PIX8), std::end(PIX8),
                       [&](const char* p) { return key == QLatin1String(p); });
}

// CRF 23 gives q 29, and CRF 50 gives 56, which is cut to 51.
QStringList hw_video_args(const QString& hw, int crf) {
    // In 64 bits: a hand-edited CRF near the integer limit must not wrap to the best quality.
    const QString q = QString::number(std::clamp(static_cast<long long>(crf) + 6, 0LL, 51LL));
    const QString family = hw_family(hw);
    if (family == QLatin1String("qsv")) {
        return {"-preset", "medium", "-global_quality", q};
    }
    if (family == QLatin1String("amf")) {
        // For AV1, q 29 becomes 145 and the highest q, 51, becomes exactly 255.
        const QString qp =
            hw.startsWith(QLatin1String("av1")) ? QString::number(std::min(255, q.toInt() * 5)) : q;
        return {"-quality", "balanced", "-rc", "cqp", "-qp_i", qp, "-qp_p", qp};
    }
    return {"-preset", "p4", "-rc", "vbr", "-cq", q};  // nvenc, and any unknown family
}

QString hevc_sibling(const QString& h264_encoder) {
    const qsizetype i = h264_encoder.indexOf(QLatin1String("h264"));
    // Keeps what follows "h264"; a name without it gives plain "hevc".
    return QStringLiteral("hevc") + (i < 0 ? QString() : h264_encoder.mid(i + 4));
}

// Each early return leaves the later fields at their defaults, so a decoder is set only with an
// NVENC encoder, and the GPU flags only with a decoder.
HwChoice choose_hw(const BatchOptions& o, const QString& ffmpeg, const QString& vcodec,
                   const QString& pix_fmt) {
    HwChoice c;
    // Checked before any probe, so these encodes do not wait for test runs.
    if (!o.encode.gpu || o.encode.format == u"avi") {
        return c;
    }
    const bool av1 = av1_preset(o);
    if (o.encode.format == u"webm" && !av1) {
        return c;  // VP9 is encoded in software
    }
    c.hw = av1 ? probe_av1_hw_encoder(ffmpeg) : probe_hw_encoder(ffmpeg);
    if (!c.hw || hw_family(*c.hw) != QLatin1String("nvenc")) {
        return c;  // Intel and AMD encoders always decode on the processor
    }
    c.hwdec = probe_hw_decoder(vcodec);
    if (!c.hwdec) {
        return c;
    }
    // Frames that stay in GPU memory can only be brought to a short side there; a fixed width or
    // height is scaled in software, and an unscaled picture can skip the trip to the processor.
    const PictureRule::Kind picture = picture_rule(o).kind;
    // Taken only now, because the probes above lock the same mutex themselves.
    QMutexLocker lock(&g_hw_lock);
    c.hwscale = picture == PictureRule::Kind::ShortSide && !g_hw.hwscale_bad;
    // At most one of the two flags is set, since they need different picture rules. An unscaled
    // yuv420p10le source gets neither.
    c.zerocopy = picture == PictureRule::Kind::Keep && is_8bit_pix(pix_fmt) && !g_hw.zo_bad;
    return c;
}

void mark_zerocopy_failed() {
    QMutexLocker lock(&g_hw_lock);
    g_hw.zo_bad = true;
}

void mark_hwscale_failed() {
    QMutexLocker lock(&g_hw_lock);
    g_hw.hwscale_bad = true;
}

// Expects the decoder's name, such as "hevc_cuvid", not the codec's, as probe_hw_decoder() looks
// it up that way.
void mark_decoder_failed(const QString& decoder) {
    QMutexLocker lock(&g_hw_lock);
    g_hw.bad_decoders.insert(decoder);
}

void mark_encoder_failed(const QString& encoder) {
    QMutexLocker lock(&g_hw_lock);
    if (g_hw.blacklist.contains(encoder)) {
        return;  // another encode already gave it up, and the probe may have found a successor
    }
    // The blacklist entry and the probe reset happen under one lock, so a new probe cannot start
    // in between and test this encoder again.
    g_hw.blacklist.insert(encoder);
    if (av1_hw_candidates().contains(encoder)) {
        g_hw.av1_probed = false;
        g_hw.av1_hw.reset();
    } else {
        g_hw.probed = false;
        g_hw.hw.reset();
    }
    ++g_hw.generation;
}

HwStateSnapshot hw_state() {
    QMutexLocker lock(&g_hw_lock);
    // The copy is made before the lock is released, and leaves out the generation.
    return static_cast<const HwStateSnapshot&>(g_hw);
}

void reset_hw_state() {
    QMutexLocker lock(&g_hw_lock);
    // The count goes on instead of returning to 0; otherwise a probe begun at generation 0 would
    // still match after the reset and publish its old result.
    const quint64 next = g_hw.generation + 1;
    g_hw = HwState{};
    g_hw.generation = next;
}

}  // namespace torvix
