#pragma once

#include "core/failure.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The client side of the update service: the version check, the package download and its
// verification. Everything here blocks, is meant for plain background threads (each call makes
// its own network manager and event loop in the calling thread) and reports failures as values.
namespace torvix {

inline constexpr std::chrono::milliseconds CHECK_TIMEOUT{6000};
inline constexpr std::chrono::milliseconds DOWNLOAD_TIMEOUT{60000};
inline constexpr std::chrono::milliseconds VERIFY_TIMEOUT{30000};
// Whole-request limits: a server that sends a byte now and then cannot hold a request open.
inline constexpr std::chrono::milliseconds CHECK_DEADLINE{15000};
inline constexpr std::chrono::milliseconds SIDECAR_DEADLINE{30000};
inline constexpr std::chrono::milliseconds DOWNLOAD_DEADLINE{2 * 3600 * 1000};
// Size limits of the answers: nothing the service sends may grow the process without bound.
inline constexpr qint64 MAX_VERSION_ANSWER = 1 << 20;
inline constexpr qint64 MAX_MANIFEST = 64 << 10;
inline constexpr qint64 MAX_SIGNATURE = 4 << 10;
// The largest package taken when the service announced no size.
inline constexpr qint64 PACKAGE_CEILING = qint64(1) << 30;
inline constexpr qint64 DOWNLOAD_CHUNK = 262144;
inline constexpr const char* USER_AGENT = "Torvix/upd";
inline constexpr const char* UPDATE_CHANNEL = "stable";

// The service's base address comes from this variable when it is set.
inline constexpr const char* API_BASE_ENV = "TORVIX_API_BASE";
// Built-in base address of the vendor's update service (a deployment value).
inline constexpr const char* DEFAULT_API_BASE = "https://update.torvix.example";

// The update public key: RSA-2048, one SubjectPublicKeyInfo PEM block (update_key.cpp).
extern const char* const PUB_PEM;

// What the version check found. The fields from download_url on are filled only when `update`
// is true; `error` is set only when the request or its answer failed.
struct UpdateInfo {
    bool update = false;
    std::optional<QString> latest;
    QString download_url;
    QString manifest_url;
    QString sig_url;
    bool is_force = false;
    std::optional<QString> upgrade_mode;
    QString release_notes;
    qint64 size = 0;
    std::optional<long long> check_interval;
    std::optional<Failure> error;  // VersionCheckFailed
};

// The record as the service's JSON vocabulary, keys in the documented order; keys that are
// absent from the record are left out.
Json to_json(const UpdateInfo& info);

// The outcome of a download or a verification: ok, cancelled, or why it failed (its code, as
// update_failure_code gives it, is "download:timeout" and the like).
struct UpdateResult {
    bool ok = false;
    bool cancelled = false;
    std::optional<Failure> failure;
};

// The service base address without trailing "/".
QString update_api_base();

// "FP-" and the first 32 upper-case hex digits of the SHA-256 of the machine's identifier text;
// nothing when no identifier can be formed.
std::optional<QString> get_fingerprint();
// The identifier for a given source text (the machine GUID, or the host/MAC fallback text).
QString fingerprint_from_text(const QString& text);

// The version request address for the given base and program version, with the machine id
// when one can be computed.
QString version_request_url(const QString& base, const QString& current_version,
                            const std::optional<QString>& machine_id);
// The same for this program: update_api_base(), APP_VERSION and get_fingerprint().
QString version_request_url();

UpdateInfo check_for_update(const QString& url, const QString& current_version,
                            const QString& channel = UPDATE_CHANNEL,
                            std::chrono::milliseconds timeout = CHECK_TIMEOUT,
                            const QByteArray& user_agent = USER_AGENT,
                            std::chrono::milliseconds deadline = CHECK_DEADLINE);

// The update info record for a version response body, compared with the running version.
// check_for_update is this plus the request.
UpdateInfo parse_version_response(const QByteArray& body, const QString& current_version);

// Version comparison: "2.10" -> {2, 10}; a piece that is not a plain integer counts as 0.
std::vector<long long> parse_version(const QString& version);
// True when a is newer than b, the shorter list padded with zeros ("2.10" == "2.10.0").
bool is_newer(const QString& a, const QString& b);

// Called after every 256 KiB chunk written with the bytes so far and the announced total (0 when
// the server sent no Content-Length). Returning false cancels the download at once.
using DownloadProgress = std::function<bool(qint64 done, qint64 total)>;

// `cancel`, when given, is watched a few times a second, so a cancel takes effect at once even
// when the server sends slowly. `max_size` is the size the service announced (0: none, then
// PACKAGE_CEILING applies): a longer body is refused (TooLarge).
UpdateResult download_update(const QString& url, const QString& destination,
                             std::chrono::milliseconds timeout = DOWNLOAD_TIMEOUT,
                             const QByteArray& user_agent = USER_AGENT,
                             const DownloadProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr, qint64 max_size = 0,
                             std::chrono::milliseconds deadline = DOWNLOAD_DEADLINE);

// Checks a downloaded package against its sidecars (package address + ".sig" and
// + ".manifest.json"): the manifest's sha256 first, then the RSA PKCS#1 v1.5 SHA-256 signature
// with the given public key. Fails closed: anything unexpected rejects the package.
UpdateResult verify_update_package(const QString& zip_path, const QString& package_url,
                                   std::chrono::milliseconds timeout = VERIFY_TIMEOUT,
                                   const QByteArray& user_agent = USER_AGENT,
                                   const QByteArray& public_pem = PUB_PEM);

// What is wrong with one critical executable of a distribution folder: missing (no `size`), or
// a placeholder of `size` bytes.
struct BinaryProblem {
    QString name;
    std::optional<long long> size;

    bool operator==(const BinaryProblem&) const = default;
};

// Packaging check of a distribution folder before it is published: every critical executable
// must be present in the contents folder (or the older "_internal") and not be a placeholder.
std::pair<bool, std::vector<BinaryProblem>> check_binaries(const QString& dist_dir,
                                                           const QString& contents_name = "torvix");

}  // namespace torvix
