/*
 * Lets the user pick one of two smart modes, a target size or a target quality, or neither, and
 * can also ask for intro and outro detection. The constructor fills the controls from the given
 * options and connects them only afterwards. While the dialog is open, on_mode_toggled() keeps the
 * two modes apart and sync_enabled() greys out what the current mode does not use. Nothing is
 * written back to the caller's options: apply_to() returns a copy with the choices filled in.
 */
#include "app/smart_dialog.h"

#include "core/quality_target.h"
#include "core/target_size.h"
#include "palette/palette.h"
#include "table/label_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace torvix {

namespace {

// The buttons look like the rest of the window's: a filled primary one, plain secondary ones.
constexpr const char* OK_QSS =
    "QPushButton{background:" PAL_BRAND ";color:" PAL_WHITE
    ";border:none;border-radius:10px;"
    "font-weight:700;font-size:13px;min-height:34px;min-width:88px;padding:0px 14px;}"
    "QPushButton:hover{background:" PAL_INDIGO_700
    ";}QPushButton:pressed{background:" PAL_INDIGO_800 ";}";
constexpr const char* PLAIN_QSS =
    "QPushButton{background:" PAL_WHITE ";color:" PAL_SLATE_700 ";border:1px solid " PAL_SLATE_200
    ";border-radius:10px;"
    "font-weight:600;font-size:13px;min-height:34px;min-width:88px;padding:0px 14px;}"
    "QPushButton:hover{border-color:" PAL_INDIGO_500 ";color:" PAL_BRAND ";}";

// Room for the hints to wrap in two or three lines instead of five.
constexpr int DIALOG_WIDTH = 460;

}  // namespace

SmartDialog::SmartDialog(const BatchOptions& options, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("AI 智能压缩"));
    auto* col = new QVBoxLayout(this);
    // The left and right margins of 22 are the 44 taken off the strut's width, 460 - 44 = 416;
    // change them together.
    col->setContentsMargins(22, 18, 22, 18);
    col->setSpacing(8);
    // The layout sets the dialog's minimum size (below); a strut holds its width.
    col->addStrut(DIALOG_WIDTH - 44);

    chk_target_ = new QCheckBox(tr("目标体积"), this);
    // The stored mode is a single value, so at most one of the two mode boxes starts checked, and
    // with the mode off neither does.
    chk_target_->setChecked(options.encode.smart_mode == SmartMode::TargetSize);
    col->addWidget(chk_target_);
    auto* hint = new QLabel(tr("说出每个文件最大多大，自动算码率，两遍编码后不超过它。"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:" PAL_SLATE_500 ";font-size:11px;"));
    col->addWidget(hint);

    auto* grid = new QGridLayout();
    rb_mb_ = new QRadioButton(tr("每个文件 ≤"), this);
    sp_mb_ = new QDoubleSpinBox(this);
    // Range and decimals come before the value: a spin box clips what it is given to its current
    // range, and the default maximum lies just under 100. With one decimal a stored 12.34 becomes
    // 12.3, and apply_to() hands back 12.3.
    sp_mb_->setRange(TARGET_MB_MIN, TARGET_MB_MAX);
    sp_mb_->setDecimals(1);
    sp_mb_->setSuffix(QStringLiteral(" MB"));
    sp_mb_->setValue(options.encode.target_mb);
    rb_percent_ = new QRadioButton(tr("每个文件 ≤ 源文件的"), this);
    sp_percent_ = new QSpinBox(this);
    sp_percent_->setRange(TARGET_PERCENT_MIN, TARGET_PERCENT_MAX);
    sp_percent_->setSuffix(QStringLiteral(" %"));
    sp_percent_->setValue(options.encode.target_percent);
    // Radio buttons with the same parent exclude each other by default. All five here are children
    // of the dialog, so without a group for each set, choosing a quality level would clear the
    // choice between megabytes and percent.
    auto* group = new QButtonGroup(this);
    group->addButton(rb_mb_);
    group->addButton(rb_percent_);
    (options.encode.target_unit == TargetUnit::Percent ? rb_percent_ : rb_mb_)->setChecked(true);
    grid->addWidget(rb_mb_, 0, 0);
    grid->addWidget(sp_mb_, 0, 1);
    grid->addWidget(rb_percent_, 1, 0);
    grid->addWidget(sp_percent_, 1, 1);
    col->addLayout(grid);

    col->addSpacing(8);
    chk_quality_ = new QCheckBox(tr("智能画质"), this);
    chk_quality_->setChecked(options.encode.smart_mode == SmartMode::TargetQuality);
    col->addWidget(chk_quality_);
    auto* quality_hint = new QLabel(tr("选一个画质档位，逐个文件试压缩几个片段、与原片"
                                       "比对，自动选出达到该画质的最小体积 CRF。"),
                                    this);
    quality_hint->setWordWrap(true);
    quality_hint->setStyleSheet(QStringLiteral("color:" PAL_SLATE_500 ";font-size:11px;"));
    col->addWidget(quality_hint);
    auto* levels = new QHBoxLayout();
    rb_high_ = new QRadioButton(quality_level_label(QualityLevel::High), this);
    rb_standard_ = new QRadioButton(quality_level_label(QualityLevel::Standard), this);
    rb_compact_ = new QRadioButton(quality_level_label(QualityLevel::Compact), this);
    rb_high_->setToolTip(tr("画质接近原片，体积较大（不超过「高清」预设，也不会比源文件大）"));
    rb_standard_->setToolTip(tr("肉眼难辨差别，体积适中（推荐；不超过默认的「小体积（推荐）」）"));
    rb_compact_->setToolTip(tr("细节略有损失，体积更小（不超过「极限压缩」预设）"));
    auto* level_group = new QButtonGroup(this);
    for (QRadioButton* rb : {rb_high_, rb_standard_, rb_compact_}) {
        level_group->addButton(rb);
        levels->addWidget(rb);
    }
    levels->addStretch(1);
    // Should no case match, no level is checked and apply_to() reads that as Standard.
    switch (options.encode.quality_level) {
        case QualityLevel::High:
            rb_high_->setChecked(true);
            break;
        case QualityLevel::Standard:
            rb_standard_->setChecked(true);
            break;
        case QualityLevel::Compact:
            rb_compact_->setChecked(true);
            break;
    }
    col->addLayout(levels);

    col->addSpacing(8);
    auto* detect_title = new QLabel(tr("自动检测片头片尾"), this);
    detect_title->setStyleSheet(QStringLiteral("font-weight:600;"));
    col->addWidget(detect_title);
    auto* detect_hint = new QLabel(tr("比对同一文件夹里各集的声音，找出每个文件自己的片头"
                                      "和片尾（单个文件看章节和黑场静音），列出结果供确认。"),
                                   this);
    detect_hint->setWordWrap(true);
    detect_hint->setStyleSheet(QStringLiteral("color:" PAL_SLATE_500 ";font-size:11px;"));
    col->addWidget(detect_hint);
    btn_detect_ = new QPushButton(tr("开始检测列表中的文件"), this);
    // The pair type is spelled out because the braced list needs one common element type, while
    // the controls are of different classes.
    for (const auto& [widget, name] :
         {std::pair<QWidget*, const char*>{chk_target_, "chk_target"},
          std::pair<QWidget*, const char*>{rb_mb_, "rb_mb"},
          std::pair<QWidget*, const char*>{sp_mb_, "sp_mb"},
          std::pair<QWidget*, const char*>{rb_percent_, "rb_percent"},
          std::pair<QWidget*, const char*>{sp_percent_, "sp_percent"},
          std::pair<QWidget*, const char*>{chk_quality_, "chk_quality"},
          std::pair<QWidget*, const char*>{rb_high_, "rb_high"},
          std::pair<QWidget*, const char*>{rb_standard_, "rb_standard"},
          std::pair<QWidget*, const char*>{rb_compact_, "rb_compact"},
          std::pair<QWidget*, const char*>{btn_detect_, "btn_detect"}}) {
        widget->setObjectName(QString::fromLatin1(name));
    }
    btn_detect_->setCursor(Qt::PointingHandCursor);
    btn_detect_->setStyleSheet(QString::fromLatin1(PLAIN_QSS));
    btn_detect_->setToolTip(tr("在后台检测，压缩开始时停止；确定或取消本窗口的其他选择照常生效"));
    // Detection closes the dialog as accepted, so the other choices count just as with OK. The
    // flag is set before accept(), so code reacting to the accepted signal already finds it true.
    connect(btn_detect_, &QPushButton::clicked, this, [this] {
        detect_requested_ = true;
        accept();
    });
    auto* detect_row = new QHBoxLayout();
    detect_row->addWidget(btn_detect_);
    detect_row->addStretch(1);
    col->addLayout(detect_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    buttons->button(QDialogButtonBox::Ok)->setStyleSheet(QString::fromLatin1(OK_QSS));
    buttons->button(QDialogButtonBox::Cancel)->setStyleSheet(QString::fromLatin1(PLAIN_QSS));
    for (QAbstractButton* b : buttons->buttons()) {
        b->setCursor(Qt::PointingHandCursor);
    }
    col->addSpacing(6);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    col->addWidget(buttons);

    // Connected only now, so that filling the controls above did not run the handlers.
    connect(chk_target_, &QCheckBox::toggled, this,
            [this](bool on) { on_mode_toggled(chk_target_, on); });
    connect(chk_quality_, &QCheckBox::toggled, this,
            [this](bool on) { on_mode_toggled(chk_quality_, on); });
    // One button of the pair is enough: they exclude each other, so picking either one toggles
    // this one.
    connect(rb_mb_, &QRadioButton::toggled, this, &SmartDialog::sync_enabled);
    // No signal has reached the handlers yet, so the first enabled state has to be set by hand.
    sync_enabled();
    // The whole content at its natural size: nothing cut off at the bottom edge.
    col->setSizeConstraint(QLayout::SetMinimumSize);
}

// Checking one mode clears the other, yet both may be off, which an exclusive button group would
// not allow. If target size is on and quality gets checked, clearing target size calls this again
// with on = false; that inner call clears nothing, so the recursion ends there.
void SmartDialog::on_mode_toggled(QCheckBox* box, bool on) {
    if (on) {
        QCheckBox* other = box == chk_target_ ? chk_quality_ : chk_target_;
        other->setChecked(false);
    }
    sync_enabled();
}

// Only the enabled state changes here. Greyed-out controls keep their values, and apply_to() still
// reads them.
void SmartDialog::sync_enabled() {
    const bool on = chk_target_->isChecked();
    rb_mb_->setEnabled(on);
    rb_percent_->setEnabled(on);
    // A number can be edited only when its mode is on and its own unit is picked: with percent
    // chosen, the megabyte box stays grey.
    sp_mb_->setEnabled(on && rb_mb_->isChecked());
    sp_percent_->setEnabled(on && rb_percent_->isChecked());
    const bool quality = chk_quality_->isChecked();
    for (QRadioButton* rb : {rb_high_, rb_standard_, rb_compact_}) {
        rb->setEnabled(quality);
    }
}

// Works on its own copy: the five encode fields below are replaced and everything else passes
// through unchanged. It reads the controls as they stand, whether the dialog was accepted or
// cancelled, so using the result is the caller's decision.
BatchOptions SmartDialog::apply_to(BatchOptions options) const {
    options.encode.smart_mode = chk_target_->isChecked()    ? SmartMode::TargetSize
                                : chk_quality_->isChecked() ? SmartMode::TargetQuality
                                                            : SmartMode::Off;
    // Standard is the fallback, so its own button need not be asked.
    options.encode.quality_level = rb_high_->isChecked()      ? QualityLevel::High
                                   : rb_compact_->isChecked() ? QualityLevel::Compact
                                                              : QualityLevel::Standard;
    options.encode.target_unit =
        rb_percent_->isChecked() ? TargetUnit::Percent : TargetUnit::Megabytes;
    // Both numbers are stored whatever the mode and unit, so the unused one is still there when
    // the dialog is next opened with these options.
    options.encode.target_mb = sp_mb_->value();
    options.encode.target_percent = sp_percent_->value();
    return options;
}

}  // namespace torvix
