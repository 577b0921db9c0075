/*
 * Writes the installer window's translated texts and the contents folder's name into the
 * parameters from which the installer script is built.
 */
#include "update_ui/installer_texts.h"

#include "core/app_info.h"

#include <QCoreApplication>

namespace torvix {

void set_program_texts(InstallerParams& p) {
    p.title = app_display_name();
    // A free function has no tr() of its own, so the translation context is named in each call and
    // must match the translation files.
    p.head = QCoreApplication::translate("InstallerTexts", "正在升级");
    p.sub = QCoreApplication::translate("InstallerTexts", "请稍候，升级完成后会自动重启");
    p.t_wait = QCoreApplication::translate("InstallerTexts", "正在关闭旧版本…");
    p.t_extract = QCoreApplication::translate("InstallerTexts", "正在解压…");
    p.t_install = QCoreApplication::translate("InstallerTexts", "正在安装…");
    p.t_start = QCoreApplication::translate("InstallerTexts", "正在启动…");
    p.t_fail = QCoreApplication::translate("InstallerTexts", "升级失败，正在回滚…");
    p.contents_dir = QString::fromUtf8(CONTENTS_DIR_NAME);
}

}  // namespace torvix
