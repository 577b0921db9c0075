/*
 * Gives each failure kind a stable text name and uses the names to build JSON records,
 * update-client codes and log lines. One constant table serves the lookup in both directions, so a
 * kind saved by to_json is found again by failure_from_json. Saving leaves out values equal to
 * those of a blank Failure, and loading starts from such a blank, which fills the gaps again. The
 * log line starts from the kind's name, but for update failures it takes the text of
 * update_failure_code instead.
 */
#include "core/failure.h"

#include <array>
#include <type_traits>
#include <utility>

namespace torvix {

namespace {

// These names are stored in saved records, so after a rename failure_from_json turns away older
// records of that kind. The update codes are built from them too: TransferTimeout is "timeout"
// here, which gives "download:timeout". A new kind needs a row and a higher array length; without
// a row it is written as "reason" and loads back as Reason.
constexpr std::array<std::pair<FailureKind, const char*>, 56> KIND_NAMES{{
    {FailureKind::Reason, "reason"},
    {FailureKind::NoFfmpeg, "no_ffmpeg"},
    {FailureKind::FfmpegNotStarted, "ffmpeg_not_started"},
    {FailureKind::UnsupportedCodec, "unsupported_codec"},
    {FailureKind::ProbeTimeout, "probe_timeout"},
    {FailureKind::NoDuration, "no_duration"},
    {FailureKind::ExitCode, "exit_code"},
    {FailureKind::Stalled, "stalled"},
    {FailureKind::OutputUnfinished, "output_unfinished"},
    {FailureKind::OutputMissing, "output_missing"},
    {FailureKind::OutputUnreadable, "output_unreadable"},
    {FailureKind::DiskFull, "disk_full"},
    {FailureKind::NoOutputDir, "no_output_dir"},
    {FailureKind::OutputEmpty, "output_empty"},
    {FailureKind::SourceIncomplete, "source_incomplete"},
    {FailureKind::NotSaved, "not_saved"},
    {FailureKind::NoFreeName, "no_free_name"},
    {FailureKind::TargetSizeUnknown, "target_size_unknown"},
    {FailureKind::TargetNoDuration, "target_no_duration"},
    {FailureKind::TargetAudioTooLarge, "target_audio_too_large"},
    {FailureKind::TargetTooFewBits, "target_too_few_bits"},
    {FailureKind::TargetNoRoom, "target_no_room"},
    {FailureKind::TargetMissed, "target_missed"},
    {FailureKind::Internal, "internal"},
    {FailureKind::SizeUnmeasured, "size_unmeasured"},
    {FailureKind::QualityUnmeasured, "quality_unmeasured"},
    {FailureKind::LengthUnknown, "length_unknown"},
    {FailureKind::NotReencoded, "not_reencoded"},
    {FailureKind::NoFramesToCompare, "no_frames_to_compare"},
    {FailureKind::NoSampleFrames, "no_sample_frames"},
    {FailureKind::NoSampleResult, "no_sample_result"},
    {FailureKind::NoTempDir, "no_temp_dir"},
    {FailureKind::FastCutUnmeasured, "fast_cut_unmeasured"},
    {FailureKind::NothingToMeasure, "nothing_to_measure"},
    {FailureKind::BadUrl, "bad_url"},
    {FailureKind::TransferTimeout, "timeout"},
    {FailureKind::ConnectionFailed, "connection"},
    {FailureKind::TlsFailed, "tls"},
    {FailureKind::BadRedirect, "redirect"},
    {FailureKind::HttpStatus, "http_status"},
    {FailureKind::ProtocolError, "protocol"},
    {FailureKind::TransferIncomplete, "incomplete"},
    {FailureKind::TooLarge, "too_large"},
    {FailureKind::NetworkError, "network"},
    {FailureKind::FileNotOpened, "open_file"},
    {FailureKind::FileNotWritten, "write_file"},
    {FailureKind::NoPublicKey, "no_public_key"},
    {FailureKind::BadManifest, "bad_manifest"},
    {FailureKind::BadPublicKey, "bad_public_key"},
    {FailureKind::NotRsaKey, "not_rsa_key"},
    {FailureKind::PackageNotRead, "read_package"},
    {FailureKind::NoDigest, "digest"},
    {FailureKind::HashMismatch, "hash_mismatch"},
    {FailureKind::BadSignature, "bad_signature"},
    {FailureKind::CheckFailed, "error"},
    {FailureKind::VersionCheckFailed, "fetch_version_failed"},
}};

// None yields an empty string, which reaches neither a code nor a record: update_failure_code and
// to_json both test for None before they use the result.
const char* step_name(UpdateStep step) {
    switch (step) {
        case UpdateStep::Download:
            return "download";
        case UpdateStep::FetchSignature:
            return "fetch_sig";
        case UpdateStep::None:
            break;
    }
    return "";
}

}  // namespace

QString update_failure_code(const Failure& f) {
    // HttpStatus is the one kind whose code carries a number in place of its table name: exit_code
    // 404 at step FetchSignature ends up as "fetch_sig:http_404".
    QString code = f.kind == FailureKind::HttpStatus
                       ? QStringLiteral("http_%1").arg(f.exit_code)
                       : QString::fromLatin1(failure_kind_name(f.kind));
    // These kinds have a fixed prefix that wins over f.step, so BadSignature gives
    // "verify:bad_signature" even with no step set. HashMismatch is not among them and stays a
    // bare "hash_mismatch" when it has no step.
    switch (f.kind) {
        case FailureKind::NoPublicKey:
        case FailureKind::BadPublicKey:
        case FailureKind::NotRsaKey:
        case FailureKind::PackageNotRead:
        case FailureKind::NoDigest:
        case FailureKind::BadSignature:
        case FailureKind::CheckFailed:
            return QStringLiteral("verify:") + code;
        case FailureKind::BadManifest:
            return QStringLiteral("fetch_sig:") + code;
        default:
            break;
    }
    return f.step == UpdateStep::None ? code : QString::fromLatin1(step_name(f.step)) + u':' + code;
}

const char* failure_kind_name(FailureKind kind) {
    for (const auto& [k, name] : KIND_NAMES) {
        if (k == kind) {
            return name;
        }
    }
    // Reached only by a kind without a row in the table, so callers get a usable string for any
    // value.
    return "reason";
}

std::optional<FailureKind> failure_kind_from_name(const QString& name) {
    for (const auto& [k, n] : KIND_NAMES) {
        // The match is exact, case included: "exit_code" is found, "ExitCode" is not.
        if (name == QLatin1String(n)) {
            return k;
        }
    }
    return std::nullopt;
}

Json to_json(const Failure& f) {
    // Supplies the unset values for number() below, so the defaults declared in Failure decide
    // what is left out; a changed default there needs no change here.
    const Failure blank;
    Json j = Json::object();
    j["kind"] = failure_kind_name(f.kind);
    const auto text = [&](const char* key, const QString& v) {
        if (!v.isEmpty()) {
            j[key] = v.toStdString();
        }
    };
    text("words", f.words);
    text("path", f.path);
    // Reason doubles as "no cause recorded". Leaving it out loses nothing, because loading starts
    // from the same default.
    if (f.read_kind != FailureKind::Reason) {
        j["read_kind"] = failure_kind_name(f.read_kind);
    }
    if (f.source_gone) {
        j["source_gone"] = true;
    }
    if (f.step != UpdateStep::None) {
        j["step"] = step_name(f.step);
    }
    const auto number = [&](const char* key, auto v, auto unset) {
        if (v != unset) {
            j[key] = v;
        }
    };
    number("exit_code", f.exit_code, blank.exit_code);
    number("seconds", f.seconds, blank.seconds);
    number("expected_seconds", f.expected_seconds, blank.expected_seconds);
    // Unset is -1 here, not 0: a disk with 0 bytes free is written to the record, and only an
    // unknown amount is left out.
    number("free_bytes", f.free_bytes, blank.free_bytes);
    number("bytes", f.bytes, blank.bytes);
    number("target_bytes", f.target_bytes, blank.target_bytes);
    number("bit_rate", f.bit_rate, blank.bit_rate);
    number("count", f.count, blank.count);
    number("width", f.width, blank.width);
    number("height", f.height, blank.height);
    number("bits_per_pixel", f.bits_per_pixel, blank.bits_per_pixel);
    return j;
}

std::optional<Failure> failure_from_json(const Json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto kind_it = j.find("kind");
    if (kind_it == j.end() || !kind_it->is_string()) {
        return std::nullopt;
    }
    const auto kind = failure_kind_from_name(qstr(kind_it->get<std::string>()));
    // An unknown kind rejects the whole record, because the kind decides what the other values
    // mean. An unknown read_kind further down only falls back to Reason.
    if (!kind) {
        return std::nullopt;
    }
    Failure f;
    f.kind = *kind;
    read_text(j, "words", f.words);
    read_text(j, "path", f.path);
    if (const auto it = j.find("read_kind"); it != j.end() && it->is_string()) {
        f.read_kind = failure_kind_from_name(qstr(it->get<std::string>())).value_or(f.read_kind);
    }
    if (const auto it = j.find("source_gone"); it != j.end() && it->is_boolean()) {
        f.source_gone = it->get<bool>();
    }
    if (const auto it = j.find("step"); it != j.end() && it->is_string()) {
        const std::string step = it->get<std::string>();
        // None is not tried, as it is the default already; a step name that matches neither of
        // these also leaves it at None.
        for (const UpdateStep s : {UpdateStep::Download, UpdateStep::FetchSignature}) {
            if (step == step_name(s)) {
                f.step = s;
            }
        }
    }
    read_number(j, "exit_code", f.exit_code);
    read_number(j, "seconds", f.seconds);
    read_number(j, "expected_seconds", f.expected_seconds);
    read_number(j, "free_bytes", f.free_bytes);
    read_number(j, "bytes", f.bytes);
    read_number(j, "target_bytes", f.target_bytes);
    read_number(j, "bit_rate", f.bit_rate);
    read_number(j, "count", f.count);
    read_number(j, "width", f.width);
    read_number(j, "height", f.height);
    read_number(j, "bits_per_pixel", f.bits_per_pixel);
    return f;
}

QString failure_log_text(const Failure& f) {
    QString text = QString::fromLatin1(failure_kind_name(f.kind));
    if (f.kind == FailureKind::ExitCode) {
        text += QLatin1Char(' ') + QString::number(f.exit_code);
    }
    // A nested failure shows both kinds: OutputUnreadable caused by NoDuration reads
    // "output_unreadable (no_duration)", followed by the path and words of the cause.
    if (f.read_kind != FailureKind::Reason) {
        text += QStringLiteral(" (") + QString::fromLatin1(failure_kind_name(f.read_kind)) +
                QLatin1Char(')');
    }
    // This replaces the text built so far, a cause in brackets included. It has to run before the
    // path and the words are appended, or they would be lost.
    if (is_update_failure(f.kind)) {
        text = update_failure_code(f);
    }
    if (!f.path.isEmpty()) {
        text += QStringLiteral(" (") + f.path + QLatin1Char(')');
    }
    if (!f.words.isEmpty()) {
        text += QStringLiteral(": ") + f.words;
    }
    return text;
}

}  // namespace torvix
