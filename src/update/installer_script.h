#pragma once

#include <QString>
#include <QStringList>

// The installer script that replaces the program folder after the program has quit: a fixed
// template filled with the paths and texts of one update. PowerShell on Windows, a POSIX shell
// script on Linux; both take the same placeholders and do the same steps.
namespace torvix {

// The values of one update, in the order build_installer_script takes them.
struct InstallerParams {
    QString zip_path;     // the verified update package
    QString dst_dir;      // the program folder (the running executable's folder)
    QString exe_path;     // the running executable's full path
    QString exe_name;     // its file name
    qint64 old_pid = 0;   // the running program's process id
    QString marker_path;  // written "ready" while the installer runs
    QString title;        // window title, heading, subheading and step texts
    QString head;
    QString sub;
    QString t_wait;
    QString t_extract;
    QString t_install;
    QString t_start;
    QString t_fail;
    QString contents_dir;  // the contents folder's name; "torvix" when empty
};

// The templates (installer_template_ps1.cpp, installer_template_sh.cpp).
extern const char* const TMPL_PS1;
extern const char* const TMPL_SH;

// A value for a single-quoted PowerShell string: every single quote doubled. PowerShell also
// ends such strings at the typographic single quotes (U+2018..U+201B), so those are doubled too.
QString quote_ps(const QString& value);
// A value for a single-quoted POSIX shell string: every ' written as '\''.
QString quote_sh(const QString& value);

// Fills a template: each placeholder "@@NAME@@" becomes its quoted value (the process id as a
// decimal number). One pass over the template, so text inside a value is never taken for a
// placeholder.
QString fill_installer_template(const QString& tmpl, const InstallerParams& params,
                                QString (*quote)(const QString&));

QString build_installer_script_ps1(const InstallerParams& params);
QString build_installer_script_sh(const InstallerParams& params);
// The script for this system: PowerShell on Windows, the shell script elsewhere.
QString build_installer_script(const InstallerParams& params);

// How the update flow names and starts the script on this system.
QString installer_script_name();  // "tvx_upgrade.ps1" or "tvx_upgrade.sh"
struct InstallerCommand {
    QString program;
    QStringList arguments;
};
InstallerCommand installer_command(const QString& script_path);

}  // namespace torvix
