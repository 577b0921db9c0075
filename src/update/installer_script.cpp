/*
 * Produces the text, file name and start command of the installer script. A builder pairs a
 * template with the quoting function of its shell, and fill_installer_template() quotes the values
 * and puts them in during one scan. Both builders are compiled on either system; the platform
 * choice is made in the last three functions, which must agree on the kind of script.
 */
#include "update/installer_script.h"

#include <QHash>

namespace torvix {

QString quote_ps(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // The same character is added twice, so it's becomes it''s.
        if (u == u'\'' || (u >= 0x2018 && u <= 0x201B)) {
            out += c;
        }
        out += c;
    }
    return out;
}

QString quote_sh(const QString& value) {
    QString out = value;
    // The first quote closes the string, \' adds a literal one and the last reopens it: it's
    // becomes it'\''s.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return out;
}

QString fill_installer_template(const QString& tmpl, const InstallerParams& p,
                                QString (*quote)(const QString&)) {
    // The script joins this name to the program folder, so an empty one would make its check test
    // the program folder itself.
    const QString contents = p.contents_dir.isEmpty() ? QStringLiteral("torvix") : p.contents_dir;
    // PID skips quote() because it is a plain number.
    const QHash<QString, QString> values = {
        {QStringLiteral("ZIP"), quote(p.zip_path)},
        {QStringLiteral("DST"), quote(p.dst_dir)},
        {QStringLiteral("EXEPATH"), quote(p.exe_path)},
        {QStringLiteral("EXENAME"), quote(p.exe_name)},
        {QStringLiteral("MARKER"), quote(p.marker_path)},
        {QStringLiteral("CONTENTS"), quote(contents)},
        {QStringLiteral("TITLE"), quote(p.title)},
        {QStringLiteral("HEAD"), quote(p.head)},
        {QStringLiteral("SUB"), quote(p.sub)},
        {QStringLiteral("T_WAIT"), quote(p.t_wait)},
        {QStringLiteral("T_EXTRACT"), quote(p.t_extract)},
        {QStringLiteral("T_INSTALL"), quote(p.t_install)},
        {QStringLiteral("T_START"), quote(p.t_start)},
        {QStringLiteral("T_FAIL"), quote(p.t_fail)},
        {QStringLiteral("PID"), QString::number(p.old_pid)},
    };

    const QLatin1String mark("@@");
    QString out;
    out.reserve(tmpl.size() + 1024);
    qsizetype at = 0;
    while (at < tmpl.size()) {
        const qsizetype open = tmpl.indexOf(mark, at);
        if (open < 0) {
            break;
        }
        const qsizetype close = tmpl.indexOf(mark, open + 2);
        if (close < 0) {
            break;
        }
        // In "a@@X@@ZIP@@" the name X is unknown, so "a@@X" is copied and the scan resumes at
        // index 4, where @@ZIP@@ is found.
        const QString name = tmpl.mid(open + 2, close - open - 2);
        const auto it = values.constFind(name);
        if (it == values.constEnd()) {
            // Not a placeholder: keep the first "@@" and look again from the second.
            out += tmpl.mid(at, close - at);
            at = close;
            continue;
        }
        out += tmpl.mid(at, open - at);
        out += *it;
        at = close + 2;
    }
    // Copies the text after the last placeholder, including a mark without a partner.
    out += tmpl.mid(at);
    return out;
}

QString build_installer_script_ps1(const InstallerParams& params) {
    return fill_installer_template(QString::fromUtf8(TMPL_PS1), params, &quote_ps);
}

QString build_installer_script_sh(const InstallerParams& params) {
    return fill_installer_template(QString::fromUtf8(TMPL_SH), params, &quote_sh);
}

QString build_installer_script(const InstallerParams& params) {
#ifdef Q_OS_WIN
    return build_installer_script_ps1(params);
#else
    return build_installer_script_sh(params);
#endif
}

QString installer_script_name() {
#ifdef Q_OS_WIN
    return QStringLiteral("tvx_upgrade.ps1");
#else
    return QStringLiteral("tvx_upgrade.sh");
#endif
}

InstallerCommand installer_command(const QString& script_path) {
#ifdef Q_OS_WIN
    // -File comes last: PowerShell passes whatever follows the script path to the script.
    return {QStringLiteral("powershell"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
             QStringLiteral("Bypass"), QStringLiteral("-File"), script_path}};
#else
    return {QStringLiteral("/bin/sh"), {script_path}};
#endif
}

}  // namespace torvix
