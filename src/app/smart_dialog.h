#pragma once

#include "core/batch_options.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace torvix {

// "AI 智能压缩": at most one smart mode, "目标体积" (a size in MB per file or a percentage of each
// source) or "智能画质" (a quality level: each file's CRF picked to reach it); both unchecked is
// off. Changes nothing until OK; apply_to() gives the result.
class SmartDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmartDialog(const BatchOptions& options, QWidget* parent = nullptr);

    // The options with the dialog's choices in place of the smart mode and target.
    BatchOptions apply_to(BatchOptions options) const;

    // Whether the dialog was closed to detect the listed files' openings and endings.
    bool detect_requested() const { return detect_requested_; }

private:
    // The controls; each answers to its member's name without the underscore ("chk_target").
    QCheckBox* chk_target_ = nullptr;
    QRadioButton* rb_mb_ = nullptr;
    QDoubleSpinBox* sp_mb_ = nullptr;
    QRadioButton* rb_percent_ = nullptr;
    QSpinBox* sp_percent_ = nullptr;
    QCheckBox* chk_quality_ = nullptr;
    QRadioButton* rb_high_ = nullptr;
    QRadioButton* rb_standard_ = nullptr;
    QRadioButton* rb_compact_ = nullptr;
    // "开始检测列表中的文件": closes the dialog, its choices taken, with detect_requested() set.
    QPushButton* btn_detect_ = nullptr;
    void sync_enabled();
    // Checking one mode unchecks the other.
    void on_mode_toggled(QCheckBox* box, bool on);

    bool detect_requested_ = false;
};

}  // namespace torvix
