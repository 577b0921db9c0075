// What each control of the settings panel changes in the batch options.
#include "app/settings_panel.h"

#include "app/footer_hint.h"
#include "app/smart_dialog.h"
#include "app/timecode_spin.h"
#include "core/app_paths.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/target_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace torvix {

namespace {

// Paths compared the way a user reads them: any letter case, either slash, "." and ".." resolved.
QString path_key(const QString& path) {
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p).toCaseFolded();
}

bool is_desktop(const QString& path) {
    return path_key(path) == path_key(desktop_dir());
}

}  // namespace

void SettingsPanel::commit() {
    show_footer_hint();
    if (!_loading) {
        emit options_changed(options_);
    }
}

void SettingsPanel::show_footer_hint() {
    footer_hint->setText(footer_hint_text(options_));
    footer_hint->setToolTip(options_.output_to_source
                                ? QStringLiteral("每个文件输出到它自己的源文件旁边")
                                : QStringLiteral("输出目录：") +
                                      QDir::toNativeSeparators(resolve_output_dir(options_)));
}

void SettingsPanel::refresh() {
    if (hooks_.refresh_estimates) {
        hooks_.refresh_estimates();
    }
}

void SettingsPanel::on_compress_toggled(bool on) {
    options_.compress = on;
    commit();
    reevaluate();
    refresh();
}

void SettingsPanel::set_preset_texts(const QString& key) {
    const Preset* p = find_preset(key);
    const QString warning = p != nullptr ? QString::fromUtf8(p->warning) : QString();
    lbl_hevc_warn->setText(warning);
    lbl_hevc_warn->setVisible(!warning.isEmpty());
    const QString approx = p != nullptr ? QString::fromUtf8(p->approx) : QString();
    lbl_preset_hint->setText(approx.isEmpty() ? QString() : QStringLiteral("参考：") + approx);
}

void SettingsPanel::on_preset_changed(int index) {
    if (index < 0) {
        return;
    }
    const QString key = cb_preset->itemData(index).toString();
    if (key.isEmpty()) {
        return;
    }
    const bool loading_on_entry = _loading;
    options_.preset = key;
    set_preset_texts(key);
    if (!chk_quality->isChecked() && !loading_on_entry) {
        const int crf = selected_preset(options_).crf;
        // The slider follows the preset; its own handler must not hand over half of the change.
        _loading = true;
        crf_slider->setValue(crf);
        crf_val->setText(QString::number(crf_slider->value()));
        options_.crf = crf;
        _loading = false;
    }
    commit();
    refresh();
}

void SettingsPanel::on_crf_changed(int value) {
    crf_val->setText(QString::number(value));
    options_.crf = value;
    commit();
    refresh();
}

void SettingsPanel::on_res_changed(int index) {
    if (index < 0) {
        return;
    }
    options_.resolution = resolution_choice(cb_res->itemData(index).toString());
    _sync_custom_res_ui(options_.resolution);
    commit();
    refresh();
}

void SettingsPanel::_sync_custom_res_ui(ResolutionChoice choice) {
    const bool width = choice == ResolutionChoice::CustomWidth;
    const bool height = choice == ResolutionChoice::CustomHeight;
    const Resolution& entry = resolution_entry(choice);
    const bool short_side = !width && !height && entry.h > 0;
    custom_row->setVisible(width || height);
    lbl_custom_hint->setVisible(width || height || short_side);
    if (short_side) {
        // The choice is the short side, so an upright phone clip is as sharp as a wide one.
        lbl_custom_hint->setText(QStringLiteral("短边缩到 %1，长边按比例：横拍 %2×%1，竖拍 "
                                                "%1×%2。短边不到 %1 的视频保持原样，不会放大。")
                                     .arg(entry.h)
                                     .arg(entry.w));
    } else if (width) {
        lbl_custom->setText(QStringLiteral("固定宽度"));
        lbl_custom_hint->setText(
            QStringLiteral("宽度固定为你输入的像素值，高度按每个视频的宽高比自动计算（编码时取偶数"
                           "对齐）。允许放大。"));
    } else if (height) {
        lbl_custom->setText(QStringLiteral("固定高度"));
        lbl_custom_hint->setText(QStringLiteral(
            "高度固定为你输入的像素值，宽度按每个视频的宽高比自动计算（编码时取偶数对"
            "齐）。允许放大。例如竖版视频输入 1080，2160×3840 会输出 608×1080。"));
    }
}

void SettingsPanel::on_custom_res_changed(int value) {
    options_.custom_px = value;
    commit();
    refresh();
}

void SettingsPanel::on_format_changed(int index) {
    if (index < 0) {
        return;
    }
    const QString key = cb_format->itemData(index).toString();
    options_.format = key.isEmpty() ? BatchOptions{}.format : key;
    commit();
    // Queued files take the new extension; a running batch keeps the names it planned.
    if (!run_.running.load() && hooks_.assign_output_paths) {
        hooks_.assign_output_paths();
    }
    refresh();
    reevaluate();
}

void SettingsPanel::on_trim_rule_changed() {
    if (_loading) {
        return;
    }
    options_.head_seconds = sp_head->value();
    options_.tail_seconds = sp_tail->value();
    options_.trim_head = chk_head->isChecked();
    options_.trim_tail = chk_tail->isChecked();
    commit();
    refresh();
    if (hooks_.refresh_trim_badges) {
        hooks_.refresh_trim_badges();
    }
    reevaluate();
}

void SettingsPanel::_on_switch_toggled() {
    if (_loading) {
        return;
    }
    read_switches();
    commit();
    refresh();
}

void SettingsPanel::read_switches() {
    options_.crf_override = chk_quality->isChecked();
    options_.resize = chk_res->isChecked();
    options_.trim = chk_trim->isChecked();
    options_.mute = chk_mute->isChecked();
    options_.keep_sound = chk_keep_sound->isChecked();
    options_.shutdown = chk_shutdown->isChecked();
    options_.gpu = chk_gpu->isChecked();
}

void SettingsPanel::_on_trim_toggled(bool on) {
    if (_loading) {
        return;
    }
    options_.trim = on;
    commit();
    refresh();
    reevaluate();
    if (hooks_.refresh_trim_badges) {
        hooks_.refresh_trim_badges();
    }
}

void SettingsPanel::on_shutdown_changed(int value) {
    options_.countdown_secs = value;
    commit();
}

void SettingsPanel::show_output_dir() {
    ed_out->setText(QDir::toNativeSeparators(resolve_output_dir(options_)));
    _sync_output_controls();
}

void SettingsPanel::set_output_dir(const QString& chosen) {
    // The desktop is stored as "no folder", so the output follows the desktop of whatever
    // computer the program runs on.
    if (chosen.trimmed().isEmpty() || is_desktop(chosen)) {
        options_.output_dir.reset();
    } else {
        options_.output_dir = chosen.trimmed();
    }
}

void SettingsPanel::on_outdir_edited() {
    set_output_dir(ed_out->text());
    commit();
    show_output_dir();
}

void SettingsPanel::on_browse_out() {
    const QString start = resolve_output_dir(options_);
    const QString chosen = choose_folder ? choose_folder(start)
                                         : QFileDialog::getExistingDirectory(
                                               this, QStringLiteral("选择输出目录"), start);
    if (chosen.isEmpty()) {
        return;
    }
    set_output_dir(chosen);
    commit();
    show_output_dir();
}

void SettingsPanel::on_reset_out() {
    options_.output_dir.reset();
    commit();
    show_output_dir();
    if (hooks_.toast) {
        hooks_.toast(QStringLiteral("输出目录已恢复为默认（桌面）"));
    }
}

void SettingsPanel::on_source_dir_toggled(bool on) {
    options_.output_to_source = on;
    commit();
    _sync_output_controls();
}

void SettingsPanel::on_keep_struct_toggled(bool on) {
    options_.keep_structure = on;
    commit();
    _sync_output_controls();
}

void SettingsPanel::on_keep_source_toggled(bool on) {
    options_.keep_source_if_larger = on;
    commit();
}

void SettingsPanel::on_skip_outputs_toggled(bool on) {
    options_.skip_compressed = on;
    commit();
}

void SettingsPanel::_bind_switch_state() {
    if (_bound) {
        return;
    }
    _bound = true;
    for (QCheckBox* sw :
         {chk_quality, chk_res, chk_trim, chk_mute, chk_keep_sound, chk_shutdown, chk_gpu}) {
        connect(sw, &QCheckBox::toggled, this, &SettingsPanel::_on_switch_toggled);
    }
    connect(chk_trim, &QCheckBox::toggled, this, &SettingsPanel::_on_trim_toggled);
    connect(chk_source_dir, &QCheckBox::toggled, this, &SettingsPanel::on_source_dir_toggled);
    connect(chk_keep_struct, &QCheckBox::toggled, this, &SettingsPanel::on_keep_struct_toggled);
    connect(chk_keep_source, &QCheckBox::toggled, this, &SettingsPanel::on_keep_source_toggled);
    connect(chk_skip_outputs, &QCheckBox::toggled, this, &SettingsPanel::on_skip_outputs_toggled);
}

void SettingsPanel::show_ai_dialog() {
    SmartDialog dialog(options_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    options_ = dialog.apply_to(options_);
    commit();
    _sync_smart_line();
    refresh();
    if (dialog.detect_requested()) {
        emit detect_requested();
    }
}

void SettingsPanel::on_smart_off() {
    options_.smart_mode = SmartMode::Off;
    commit();
    _sync_smart_line();
    refresh();
}

void SettingsPanel::_sync_smart_line() {
    const bool on = options_.smart_mode != SmartMode::Off;
    w_smart->setVisible(on);
    if (!on) {
        return;
    }
    const bool quality = options_.smart_mode == SmartMode::TargetQuality;
    QString text = quality ? quality_summary(options_) : target_summary(options_);
    if (run_mode(options_) == RunMode::FastCut) {
        text += quality ? QStringLiteral("\n快速剪切时不按智能画质")
                        : QStringLiteral("\n快速剪切时不按目标体积");
    }
    lbl_smart->setText(text);
    btn_smart_off->setToolTip(quality ? QStringLiteral("关闭智能画质，按质量预设压缩")
                                      : QStringLiteral("关闭目标体积，按质量预设压缩"));
}

}  // namespace torvix
