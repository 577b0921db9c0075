/*
 * Builds the address of the version request, sends it, and turns the JSON answer into an
 * UpdateInfo; a finished record can also be turned back into JSON. check_for_update makes the
 * request and hands the body to parse_version_response. A failed transfer and an unreadable answer
 * give the same record, VersionCheckFailed with `update` left false, while a readable answer with
 * nothing newer carries no error. Members of the answer are checked for their type before they are
 * read, so a wrong type leads to a default or a failed check.
 */
#include "core/app_info.h"
#include "update/http_get.h"
#include "update/update_client.h"

#include <QUrl>

namespace torvix {

namespace {

UpdateInfo failed_check() {
    UpdateInfo info;
    info.error = failure_of(FailureKind::VersionCheckFailed);
    return info;
}

// A member that should be text: the text, or nothing when it is missing or of another type.
std::optional<QString> text_member(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    // The type test has to come first: get<std::string>() throws on a value that is not text, and
    // the callers rely on an empty optional instead.
    if (it == obj.end() || !it->is_string()) {
        return std::nullopt;
    }
    return qstr(it->get<std::string>());
}

// The package size: 0 when missing, null or empty text; numbers are cut to their integer part;
// anything else (text that is not a whole number, a list, ...) makes the answer unreadable.
std::optional<qint64> size_member(const Json& obj) {
    const auto it = obj.find("file_size");
    if (it == obj.end() || it->is_null()) {
        return 0;
    }
    // Blank text is settled before to_integer sees it, so "" and "  " mean an unknown size and not
    // an unreadable answer.
    if (it->is_string() && QString::fromStdString(it->get<std::string>()).trimmed().isEmpty()) {
        return 0;
    }
    if (const std::optional<long long> n = to_integer(*it)) {
        return static_cast<qint64>(*n);
    }
    return std::nullopt;
}

}  // namespace

QString update_api_base() {
    QString base = qEnvironmentVariableIsSet(API_BASE_ENV) ? qEnvironmentVariable(API_BASE_ENV)
                                                           : QString::fromLatin1(DEFAULT_API_BASE);
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

QString version_request_url(const QString& base, const QString& current_version,
                            const std::optional<QString>& machine_id) {
    // Percent-encoding keeps characters of the version from being read as query syntax: "1.2+b&x"
    // is sent as "1.2%2Bb%26x". The encoded text is plain ASCII, so fromLatin1 loses nothing.
    QString url = base + QStringLiteral("/tvx/api/version.php?current_version=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(current_version)) +
                  QStringLiteral("&channel=") + QLatin1String(UPDATE_CHANNEL);
    if (machine_id) {
        url += QStringLiteral("&machine_id=") +
               QString::fromLatin1(QUrl::toPercentEncoding(*machine_id));
    }
    return url;
}

QString version_request_url() {
    return version_request_url(update_api_base(), QString::fromUtf8(APP_VERSION),
                               get_fingerprint());
}

UpdateInfo parse_version_response(const QByteArray& body, const QString& current_version) {
    const Json data = Json::parse(body.constData(), body.constData() + body.size(), nullptr,
                                  /*allow_exceptions=*/false);
    // With exceptions off, malformed text comes back as a discarded value. Valid JSON such as []
    // or 3 passes that test and is stopped by the object test.
    if (data.is_discarded() || !data.is_object()) {
        return failed_check();
    }

    UpdateInfo info;
    const auto enabled = data.find("enabled");
    // Only a JSON true lets the answer go further; 1 or "true" count as switched off. The record
    // returned then is the default one, with neither `latest` nor an error.
    if (enabled == data.end() || !enabled->is_boolean() || !enabled->get<bool>()) {
        return info;
    }

    QString latest = text_member(data, "version").value_or(QString());
    // "latest" is a fallback, read when "version" is missing, not text or empty.
    if (latest.isEmpty()) {
        latest = text_member(data, "latest").value_or(QString());
    }
    // Set before the comparison, so the caller learns the announced version even when it is not
    // newer.
    info.latest = latest;
    if (!is_newer(latest, current_version)) {
        return info;
    }

    // download_url must be text when it is there at all: an unusable address is an unreadable
    // answer, not an update without a package.
    const auto url_it = data.find("download_url");
    if (url_it != data.end() && !url_it->is_null() && !url_it->is_string()) {
        return failed_check();
    }
    // Read before `update` is set: a bad size returns a failed check, not a half-filled offer.
    const std::optional<qint64> size = size_member(data);
    if (!size) {
        return failed_check();
    }

    info.update = true;
    info.download_url = text_member(data, "download_url").value_or(QString());
    const QString manifest = text_member(data, "manifest_url").value_or(QString());
    // Empty text counts as missing here and for the signature. For a package at ".../a.zip" the
    // defaults are ".../a.zip.manifest.json" and ".../a.zip.sig".
    info.manifest_url =
        manifest.isEmpty() ? info.download_url + QStringLiteral(".manifest.json") : manifest;
    const QString sig = text_member(data, "sig_url").value_or(QString());
    info.sig_url = sig.isEmpty() ? info.download_url + QStringLiteral(".sig") : sig;

    const auto mode = data.find("upgrade_mode");
    // A missing member means "notice". One that is null or of another type leaves upgrade_mode
    // unset, and to_json then omits the key.
    if (mode == data.end()) {
        info.upgrade_mode = QStringLiteral("notice");
    } else if (mode->is_string()) {
        info.upgrade_mode = qstr(mode->get<std::string>());
    }
    const auto force = data.find("is_force");
    // Either source is enough: "upgrade_mode": "Force" gives true even beside "is_force": false.
    // The optional is tested before it is dereferenced, since it may be unset.
    info.is_force = (force != data.end() && force->is_boolean() && force->get<bool>()) ||
                    (info.upgrade_mode &&
                     info.upgrade_mode->compare(QLatin1String("force"), Qt::CaseInsensitive) == 0);

    info.release_notes = text_member(data, "release_notes").value_or(QString());
    info.size = *size;
    const auto interval = data.find("check_interval");
    // Unlike the size, an interval that cannot be read does not spoil the answer; the offer stands
    // without one.
    if (interval != data.end() && !interval->is_null()) {
        info.check_interval = to_integer(*interval);
    }
    return info;
}

UpdateInfo check_for_update(const QString& url, const QString& current_version,
                            const QString& /*channel: the address already carries it*/,
                            std::chrono::milliseconds timeout, const QByteArray& user_agent,
                            std::chrono::milliseconds deadline) {
    HttpRequest request{QUrl(url), user_agent, timeout};
    request.deadline = deadline;
    request.max_body = MAX_VERSION_ANSWER;
    const HttpResult reply = http_get(request);
    if (!reply.ok) {
        // The transfer's own reason is dropped here; callers see one failure kind for the whole
        // check.
        return failed_check();
    }
    return parse_version_response(reply.body, current_version);
}

Json to_json(const UpdateInfo& info) {
    Json out = Json::object();
    out["update"] = info.update;
    if (info.latest) {
        out["latest"] = u8(*info.latest);
    }
    // The package fields follow `update`, but `latest` and `error` do not: an answer that is not
    // newer gives {"update": false, "latest": "2.10"}.
    if (info.update) {
        out["download_url"] = u8(info.download_url);
        out["manifest_url"] = u8(info.manifest_url);
        out["sig_url"] = u8(info.sig_url);
        out["is_force"] = info.is_force;
        if (info.upgrade_mode) {
            out["upgrade_mode"] = u8(*info.upgrade_mode);
        }
        out["release_notes"] = u8(info.release_notes);
        out["size"] = info.size;
        if (info.check_interval) {
            out["check_interval"] = *info.check_interval;
        }
    }
    if (info.error) {
        out["error"] = u8(update_failure_code(*info.error));
    }
    return out;
}

}  // namespace torvix
