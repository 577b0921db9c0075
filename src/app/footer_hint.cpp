/*
 * Builds one line of text from the batch options by joining two independent halves: where the
 * outputs go and what they will be. The second half follows the run mode, and only an encoding run
 * gets as far as naming a codec.
 */
#include "app/footer_hint.h"

#include "core/profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace torvix {

namespace {

constexpr qsizetype FOLDER_NAME_MAX = 14;

// Output to the source folder wins over a chosen directory.
QString where(const BatchOptions& o) {
    if (o.output_to_source) {
        return QCoreApplication::translate("FooterHint", "输出到源目录");
    }
    if (!o.output_dir || o.output_dir->isEmpty()) {
        return QCoreApplication::translate("FooterHint", "默认输出到桌面");
    }
    // Without cleanPath a trailing slash, as in "a/b/", would make fileName() empty.
    const QString clean = QDir::cleanPath(*o.output_dir);
    QString name = QFileInfo(clean).fileName();
    if (name.isEmpty()) {
        name = QDir::toNativeSeparators(clean);  // a drive or the root itself
    }
    // The mark counts towards the limit: a 20-character name becomes its first 13 characters plus
    // "…", 14 in all.
    if (name.size() > FOLDER_NAME_MAX) {
        name = name.left(FOLDER_NAME_MAX - 1) + QStringLiteral("…");
    }
    return QCoreApplication::translate("FooterHint", "输出到「") + name +
           QCoreApplication::translate("FooterHint", "」");
}

QString codec_name(const QString& encoder) {
    if (encoder == u"libx265") {
        return QStringLiteral("H.265");
    }
    if (encoder == u"libvpx-vp9") {
        return QStringLiteral("VP9");
    }
    if (encoder == u"libsvtav1") {
        return QStringLiteral("AV1");
    }
    if (encoder == u"mpeg4") {
        return QStringLiteral("MPEG-4");
    }
    // Any encoder name not matched above, an empty one included, is shown as H.264.
    return QStringLiteral("H.264");
}

QString container_name(const BatchOptions& o) {
    const QString key = QString::fromLatin1(selected_format(o).key);
    return key == u"webm" ? QStringLiteral("WebM") : key.toUpper();
}

QString what(const BatchOptions& o) {
    switch (run_mode(o)) {
        case RunMode::Nothing:
            return QCoreApplication::translate("FooterHint", "未开启压缩");
        case RunMode::FastCut:
            return QCoreApplication::translate("FooterHint", "只剪切不重新编码 · ") +
                   container_name(o);
        case RunMode::Encode:
            break;
    }
    const QString codec = codec_name(effective_video_codec(o));
    // This phrase replaces the codec and container pair; H.264 in another container still names
    // both.
    if (codec == u"H.264" && o.encode.format == u"mp4") {
        return QCoreApplication::translate("FooterHint", "H.264 全设备可播");
    }
    return codec + QStringLiteral(" · ") + container_name(o);
}

}  // namespace

QString footer_hint_text(const BatchOptions& o) {
    return where(o) + QStringLiteral(" · ") + what(o);
}

}  // namespace torvix
