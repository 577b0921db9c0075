#include "app/smart_dialog.h"

#include "core/target_size.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvix {

SmartDialog::SmartDialog(const BatchOptions& options, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("AI 智能压缩"));
    auto* col = new QVBoxLayout(this);

    chk_target = new QCheckBox(QStringLiteral("目标体积"), this);
    chk_target->setChecked(options.smart_mode == SmartMode::TargetSize);
    col->addWidget(chk_target);
    auto* hint =
        new QLabel(QStringLiteral("说出每个文件最大多大，自动算码率，两遍编码后不超过它。"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:#64748b;font-size:11px;"));
    col->addWidget(hint);

    auto* grid = new QGridLayout();
    rb_mb = new QRadioButton(QStringLiteral("每个文件 ≤"), this);
    sp_mb = new QDoubleSpinBox(this);
    sp_mb->setRange(TARGET_MB_MIN, TARGET_MB_MAX);
    sp_mb->setDecimals(1);
    sp_mb->setSuffix(QStringLiteral(" MB"));
    sp_mb->setValue(options.target_mb);
    rb_percent = new QRadioButton(QStringLiteral("每个文件 ≤ 源文件的"), this);
    sp_percent = new QSpinBox(this);
    sp_percent->setRange(TARGET_PERCENT_MIN, TARGET_PERCENT_MAX);
    sp_percent->setSuffix(QStringLiteral(" %"));
    sp_percent->setValue(options.target_percent);
    auto* group = new QButtonGroup(this);
    group->addButton(rb_mb);
    group->addButton(rb_percent);
    (options.target_unit == TargetUnit::Percent ? rb_percent : rb_mb)->setChecked(true);
    grid->addWidget(rb_mb, 0, 0);
    grid->addWidget(sp_mb, 0, 1);
    grid->addWidget(rb_percent, 1, 0);
    grid->addWidget(sp_percent, 1, 1);
    col->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    col->addWidget(buttons);

    connect(chk_target, &QCheckBox::toggled, this, &SmartDialog::sync_enabled);
    connect(rb_mb, &QRadioButton::toggled, this, &SmartDialog::sync_enabled);
    sync_enabled();
}

void SmartDialog::sync_enabled() {
    const bool on = chk_target->isChecked();
    rb_mb->setEnabled(on);
    rb_percent->setEnabled(on);
    sp_mb->setEnabled(on && rb_mb->isChecked());
    sp_percent->setEnabled(on && rb_percent->isChecked());
}

BatchOptions SmartDialog::apply_to(BatchOptions options) const {
    options.smart_mode = chk_target->isChecked() ? SmartMode::TargetSize : SmartMode::Off;
    options.target_unit = rb_percent->isChecked() ? TargetUnit::Percent : TargetUnit::Megabytes;
    options.target_mb = sp_mb->value();
    options.target_percent = sp_percent->value();
    return options;
}

}  // namespace torvix
