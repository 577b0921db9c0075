// What each control of the settings panel changes in the batch options.
#include "app/settings_panel.h"

#include "app/footer_hint.h"
#include "app/smart_dialog.h"
#include "app/timecode_spin.h"
#include "core/app_paths.h"
#include "core/option_edits.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/target_size.h"
#include "table/label_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace torvix {

// Handlers change options_ first and then call this. While the panel is being filled (loading_),
// the hint is still refreshed but nothing is emitted, so loading options does not come back as a
// change by the user.
void SettingsPanel::commit() {
    show_footer_hint();
    if (!loading_) {
        emit options_changed(options_);
    }
}

void SettingsPanel::show_footer_hint() {
    footer_hint_->setText(footer_hint_text(options_));
    footer_hint_->setToolTip(options_.output_to_source
                                 ? tr("每个文件输出到它自己的源文件旁边")
                                 : tr("输出目录：") +
                                       QDir::toNativeSeparators(resolve_output_dir(options_)));
}

void SettingsPanel::on_compress_toggled(bool on) {
    options_.encode.compress = on;
    commit();
    reevaluate();
}

// An unknown key empties both texts and hides the warning, so nothing of the preset shown before
// is left standing.
void SettingsPanel::set_preset_texts(const QString& key) {
    const Preset* p = find_preset(key);
    const QString warning = p != nullptr ? preset_warning(*p) : QString();
    lbl_hevc_warn_->setText(warning);
    lbl_hevc_warn_->setVisible(!warning.isEmpty());
    const QString approx = p != nullptr ? preset_hint(*p) : QString();
    lbl_preset_hint_->setText(approx.isEmpty() ? QString() : tr("参考：") + approx);
}

void SettingsPanel::on_preset_changed(int index) {
    // A combo box reports -1 when it has no current entry, as after being cleared; the chosen
    // preset is then kept.
    if (index < 0) {
        return;
    }
    const QString key = cb_preset_->itemData(index).toString();
    if (key.isEmpty()) {
        return;
    }
    // Remembered because loading_ is changed further down. While options are being loaded, their
    // own CRF must not be replaced by the preset's.
    const bool loading_on_entry = loading_;
    options_.encode.preset = key;
    set_preset_texts(key);
    sync_format_choices();
    // With the quality switch on, the user's CRF outlasts a change of preset; otherwise the
    // slider, its label and the option take the preset's value.
    if (!chk_quality_->isChecked() && !loading_on_entry) {
        const int crf = selected_preset(options_).crf;
        // The slider follows the preset; its own handler must not hand over half of the change.
        loading_ = true;
        crf_slider_->setValue(crf);
        // Label and option are set here directly, since a slider that already stands at this value
        // emits no change.
        crf_val_->setText(QString::number(crf_slider_->value()));
        options_.encode.crf = crf;
        // Setting it to false is right here because this branch runs only if it was false on
        // entry.
        loading_ = false;
    }
    commit();
}

void SettingsPanel::on_crf_changed(int value) {
    crf_val_->setText(QString::number(value));
    options_.encode.crf = value;
    commit();
}

void SettingsPanel::on_res_changed(int index) {
    if (index < 0) {
        return;
    }
    options_.encode.resolution = resolution_choice(cb_res_->itemData(index).toString());
    sync_custom_res_ui(options_.encode.resolution);
    commit();
}

// Tells three cases apart: a fixed width, a fixed height, or a listed size with a height above 0.
// The input row shows for the first two, the hint for all three; any other choice hides both.
void SettingsPanel::sync_custom_res_ui(ResolutionChoice choice) {
    const bool width = choice == ResolutionChoice::CustomWidth;
    const bool height = choice == ResolutionChoice::CustomHeight;
    const Resolution& entry = resolution_entry(choice);
    const bool short_side = !width && !height && entry.h > 0;
    custom_row_->setVisible(width || height);
    lbl_custom_hint_->setVisible(width || height || short_side);
    // The height fills %1 and the width %2: an entry of 1280 × 720 is explained as 1280×720 for
    // wide clips and 720×1280 for upright ones.
    if (short_side) {
        // The choice is the short side, so an upright phone clip is as sharp as a wide one.
        lbl_custom_hint_->setText(tr("短边缩到 %1，长边按比例：横拍 %2×%1，竖拍 "
                                     "%1×%2。短边不到 %1 的视频保持原样，不会放大。")
                                      .arg(entry.h)
                                      .arg(entry.w));
    } else if (width) {
        lbl_custom_->setText(tr("固定宽度"));
        lbl_custom_hint_->setText(
            tr("宽度固定为你输入的像素值，高度按每个视频的宽高比自动计算（编码时取偶数"
               "对齐）。允许放大。"));
    } else if (height) {
        lbl_custom_->setText(tr("固定高度"));
        lbl_custom_hint_->setText(
            tr("高度固定为你输入的像素值，宽度按每个视频的宽高比自动计算（编码时取偶数对"
               "齐）。允许放大。例如竖版视频输入 1080，2160×3840 会输出 608×1080。"));
    }
}

void SettingsPanel::on_custom_res_changed(int value) {
    options_.encode.custom_px = value;
    commit();
}

void SettingsPanel::on_format_changed(int index) {
    if (index < 0) {
        return;
    }
    const QString key = cb_format_->itemData(index).toString();
    // An entry without a key falls back to the format that fresh batch options start with.
    options_.encode.format = key.isEmpty() ? BatchOptions{}.encode.format : key;
    // Handed over before output_format_changed, so that its receivers already find the new format
    // in the options.
    commit();
    // Queued files take the new extension; a running batch keeps the names it planned.
    emit output_format_changed();
    reevaluate();
}

// The four controls are read as one set. During loading some of them still show the old values,
// and reading them then would overwrite options_ with a mixture.
void SettingsPanel::on_trim_rule_changed() {
    if (loading_) {
        return;
    }
    options_.encode.head_seconds = sp_head_->value();
    options_.encode.tail_seconds = sp_tail_->value();
    options_.encode.trim_head = chk_head_->isChecked();
    options_.encode.trim_tail = chk_tail_->isChecked();
    commit();
    reevaluate();
}

void SettingsPanel::on_switch_toggled() {
    // Loading sets the switches one after another; reading them all at the first toggle would put
    // the old state of the rest into options_.
    if (loading_) {
        return;
    }
    read_switches();
    commit();
}

// Takes over the state of all the switches, whichever was toggled, so it must run only when the
// boxes show what is wanted.
void SettingsPanel::read_switches() {
    options_.encode.crf_override = chk_quality_->isChecked();
    options_.encode.resize = chk_res_->isChecked();
    options_.encode.trim = chk_trim_->isChecked();
    options_.encode.mute = chk_mute_->isChecked();
    options_.encode.keep_sound = chk_keep_sound_->isChecked();
    options_.shutdown = chk_shutdown_->isChecked();
    options_.encode.gpu = chk_gpu_->isChecked();
}

void SettingsPanel::on_trim_toggled(bool on) {
    if (loading_) {
        return;
    }
    read_switches();
    // The state passed by the signal has the last word over the one just read from the box.
    options_.encode.trim = on;
    commit();
    reevaluate();
}

void SettingsPanel::on_shutdown_changed(int value) {
    options_.countdown_secs = value;
    commit();
}

// Shows the folder that really results from the options, so a default appears as a full path and
// not as an empty field.
void SettingsPanel::show_output_dir() {
    ed_out_->setText(QDir::toNativeSeparators(resolve_output_dir(options_)));
    sync_output_controls();
}

void SettingsPanel::set_output_dir(const QString& chosen) {
    choose_output_dir(options_, chosen);
}

// The typed text is taken over first and then replaced by the resolved folder with native
// separators.
void SettingsPanel::on_outdir_edited() {
    set_output_dir(ed_out_->text());
    commit();
    show_output_dir();
}

void SettingsPanel::on_browse_out() {
    const QString start = resolve_output_dir(options_);
    // A choose_folder function, if one is set, takes the place of the system's folder dialog. Both
    // get the current folder as the starting point, and an empty answer changes nothing.
    const QString chosen = choose_folder
                               ? choose_folder(start)
                               : QFileDialog::getExistingDirectory(this, tr("选择输出目录"), start);
    if (chosen.isEmpty()) {
        return;
    }
    set_output_dir(chosen);
    commit();
    show_output_dir();
}

void SettingsPanel::on_reset_out() {
    // With no folder stored, resolve_output_dir() supplies the default, which show_output_dir()
    // then puts into the field.
    options_.output_dir.reset();
    commit();
    show_output_dir();
    emit message(tr("输出目录已恢复为默认（桌面）"));
}

void SettingsPanel::on_source_dir_toggled(bool on) {
    options_.output_to_source = on;
    commit();
    sync_output_controls();
}

void SettingsPanel::on_keep_struct_toggled(bool on) {
    options_.keep_structure = on;
    commit();
    sync_output_controls();
}

void SettingsPanel::on_keep_source_toggled(bool on) {
    options_.keep_source_if_larger = on;
    commit();
}

void SettingsPanel::on_skip_outputs_toggled(bool on) {
    options_.skip_compressed = on;
    commit();
}

// Connects the switches once, however often it is called: a second connection would run each
// handler twice per toggle.
void SettingsPanel::bind_switch_state() {
    if (bound_) {
        return;
    }
    bound_ = true;
    // The trim switch has a handler of its own, which also reads the switches: one change,
    // one hand-over.
    for (QCheckBox* sw :
         {chk_quality_, chk_res_, chk_mute_, chk_keep_sound_, chk_shutdown_, chk_gpu_}) {
        connect(sw, &QCheckBox::toggled, this, &SettingsPanel::on_switch_toggled);
    }
    connect(chk_trim_, &QCheckBox::toggled, this, &SettingsPanel::on_trim_toggled);
    connect(chk_source_dir_, &QCheckBox::toggled, this, &SettingsPanel::on_source_dir_toggled);
    connect(chk_keep_struct_, &QCheckBox::toggled, this, &SettingsPanel::on_keep_struct_toggled);
    connect(chk_keep_source_, &QCheckBox::toggled, this, &SettingsPanel::on_keep_source_toggled);
    connect(chk_skip_outputs_, &QCheckBox::toggled, this, &SettingsPanel::on_skip_outputs_toggled);
}

void SettingsPanel::show_ai_dialog() {
    SmartDialog dialog(options_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The dialog's choices are laid over the current options, and only after it was accepted;
    // leaving it any other way keeps them unchanged.
    options_ = dialog.apply_to(options_);
    commit();
    sync_smart_line();
    // Emitted last, so that the detection starts with the new options already handed over and the
    // smart line up to date.
    if (dialog.detect_requested()) {
        emit detect_requested();
    }
}

void SettingsPanel::on_smart_off() {
    // Only the mode is switched off here; the other options stay as they are.
    options_.encode.smart_mode = SmartMode::Off;
    commit();
    sync_smart_line();
}

// Shows the line while a smart mode is on. When it is off the line is just hidden, and its text is
// rebuilt at the next call with a mode on.
void SettingsPanel::sync_smart_line() {
    const bool on = options_.encode.smart_mode != SmartMode::Off;
    w_smart_->setVisible(on);
    if (!on) {
        return;
    }
    const bool quality = options_.encode.smart_mode == SmartMode::TargetQuality;
    QString text = quality ? quality_summary(options_) : target_summary(options_);
    // A fast cut leaves the smart setting in the options but does not follow it; the second line
    // tells the user so.
    if (run_mode(options_) == RunMode::FastCut) {
        text += quality ? tr("\n快速剪切时不按智能画质") : tr("\n快速剪切时不按目标体积");
    }
    lbl_smart_->setText(text);
    btn_smart_off_->setToolTip(quality ? tr("关闭智能画质，按质量预设压缩")
                                       : tr("关闭目标体积，按质量预设压缩"));
}

}  // namespace torvix
