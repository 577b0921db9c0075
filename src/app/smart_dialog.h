#pragma once

#include "core/batch_options.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace torvix {

// "AI 智能压缩": turns the target-size mode on or off and sets its target, a size in MB per file
// or a percentage of each source. Changes nothing until OK; apply_to() gives the result.
class SmartDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmartDialog(const BatchOptions& options, QWidget* parent = nullptr);

    // The options with the dialog's choices in place of the smart mode and target.
    BatchOptions apply_to(BatchOptions options) const;

    QCheckBox* chk_target = nullptr;
    QRadioButton* rb_mb = nullptr;
    QDoubleSpinBox* sp_mb = nullptr;
    QRadioButton* rb_percent = nullptr;
    QSpinBox* sp_percent = nullptr;

private:
    void sync_enabled();
};

}  // namespace torvix
