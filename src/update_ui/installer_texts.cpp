#include "update_ui/installer_texts.h"

#include "core/app_info.h"

namespace torvix {

void set_program_texts(InstallerParams& p) {
    p.title = QString::fromUtf8(APP_NAME);
    p.head = QStringLiteral("正在升级");
    p.sub = QStringLiteral("请稍候，升级完成后会自动重启");
    p.t_wait = QStringLiteral("正在关闭旧版本…");
    p.t_extract = QStringLiteral("正在解压…");
    p.t_install = QStringLiteral("正在安装…");
    p.t_start = QStringLiteral("正在启动…");
    p.t_fail = QStringLiteral("升级失败，正在回滚…");
    p.contents_dir = QString::fromUtf8(CONTENTS_DIR_NAME);
}

}  // namespace torvix
