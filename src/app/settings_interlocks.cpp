// The rules that tie the settings controls together: filling them from the options, the fast
// cut, the start and stop buttons, the output folder, the pre-run commit and the run lock.
#include "app/settings_panel.h"

#include "app/timecode_spin.h"
#include "core/app_paths.h"
#include "core/av1.h"
#include "core/profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>

namespace torvix {

namespace {

// Moves the settings between the options and the controls, and enables, disables or relabels
// controls that depend on one another. apply_options_to_controls fills the controls while loading_
// is set, then sync_switch_states reads them back, so options_ ends up with what the controls
// really hold. After that, reevaluate derives the fast-cut state and the start button from
// options_. request_start repeats the read-back before a run, and set_run_lock disables the card
// during one, apart from its shutdown row.
void select_key(QComboBox* combo, const QString& key) {
    const int i = combo->findData(key);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

QString combo_key(const QComboBox* combo) {
    return combo->currentData().toString();
}

}  // namespace

void SettingsPanel::apply_options_to_controls(const BatchOptions& options) {
    loading_ = true;
    options_ = options;
    bind_switch_state();
    // Setting a control emits its signals, so slots such as on_crf_changed run in the middle of
    // the fill. The copy keeps the values still to be set fixed, even if the caller's reference is
    // options_ itself.
    const BatchOptions o = options;

    chk_compress_->setChecked(o.encode.compress);

    select_key(cb_preset_, o.encode.preset);
    set_preset_texts(combo_key(cb_preset_));

    chk_quality_->setChecked(o.encode.crf_override);
    crf_slider_->setValue(o.encode.crf);
    // The label takes the slider's value, not the option's: the slider clamps to its range, and an
    // unchanged value emits no signal that could refresh the label.
    crf_val_->setText(QString::number(crf_slider_->value()));

    chk_res_->setChecked(o.encode.resize);
    select_key(cb_res_, QString::fromLatin1(resolution_entry(o.encode.resolution).key));
    sp_custom_->setValue(o.encode.custom_px);
    sync_custom_res_ui(o.encode.resolution);

    select_key(cb_format_, o.encode.format);
    sync_format_choices();

    chk_trim_->setChecked(o.encode.trim);
    chk_head_->setChecked(o.encode.trim_head);
    chk_tail_->setChecked(o.encode.trim_tail);
    sp_head_->setValue(o.encode.head_seconds);
    sp_tail_->setValue(o.encode.tail_seconds);

    chk_mute_->setChecked(o.encode.mute);
    chk_keep_sound_->setChecked(o.encode.keep_sound);
    chk_gpu_->setChecked(o.encode.gpu);
    chk_shutdown_->setChecked(o.shutdown);
    sp_cd_->setValue(o.countdown_secs);

    // setText does not emit editingFinished, so showing the resolved folder here does not run
    // on_outdir_edited as if the user had typed it.
    ed_out_->setText(QDir::toNativeSeparators(resolve_output_dir(o)));
    chk_source_dir_->setChecked(o.output_to_source);
    chk_keep_struct_->setChecked(o.keep_structure);
    chk_keep_source_->setChecked(o.keep_source_if_larger);
    chk_skip_outputs_->setChecked(o.skip_compressed);

    // The options now hold exactly what the controls show.
    sync_switch_states();
    // sync_switch_states does not assign these three itself, so they are read back here.
    options_.encode.compress = chk_compress_->isChecked();
    options_.encode.preset = combo_key(cb_preset_);
    options_.keep_structure = chk_keep_struct_->isChecked();

    sync_output_controls();
    show_footer_hint();
    // Cleared before reevaluate, so that a switch turned off there for the fast cut is handled
    // like any later change, not as part of the fill.
    loading_ = false;
    reevaluate();
}

// Greys out the formats that cannot hold AV1 while an AV1 preset is set, and enables them all
// otherwise. A combo model of another type only skips the greying. A selected format that no
// longer fits is replaced by the default of a fresh BatchOptions, with a message unless the
// controls are being filled.
void SettingsPanel::sync_format_choices() {
    const bool av1 = av1_preset(options_);
    auto* model = qobject_cast<QStandardItemModel*>(cb_format_->model());
    for (int i = 0; model != nullptr && i < cb_format_->count(); ++i) {
        const QString key = cb_format_->itemData(i).toString();
        const bool fits = !av1 || holds_av1(key);
        if (QStandardItem* item = model->item(i)) {
            item->setEnabled(fits);
            item->setToolTip(fits ? QString()
                                  : tr("AV1 不能放入 %1，请选 mp4 / mkv / webm").arg(key));
        }
    }
    const QString current = combo_key(cb_format_);
    if (av1 && !holds_av1(current)) {
        const QString fallback = BatchOptions{}.encode.format;
        if (!loading_) {
            emit message(tr("AV1 不能放入 %1，输出格式已改为 %2").arg(current, fallback));
        }
        select_key(cb_format_, fallback);
    }
}

// The order matters: refresh_copy_mode_ui can turn switches off, and the start button, which is
// judged by run_mode(options_), has to come after that.
void SettingsPanel::reevaluate() {
    refresh_copy_mode_ui();
    sync_smart_line();
    sync_start_button();
}

void SettingsPanel::refresh_copy_mode_ui() {
    // Armed means only that compression is off and trimming is on. Whether a fast cut can really
    // run is for run_mode to say, further down.
    const bool armed = !options_.encode.compress && options_.encode.trim;
    if (armed) {
        // Their handlers hand the switches over.
        for (QCheckBox* sw : {chk_res_, chk_quality_}) {
            if (sw->isChecked()) {
                sw->setChecked(false);
            }
        }
    }
    for (QWidget* w :
         {static_cast<QWidget*>(chk_res_), detail_res_, static_cast<QWidget*>(chk_quality_),
          detail_quality_, static_cast<QWidget*>(cb_preset_)}) {
        w->setEnabled(!armed);
    }
    lbl_copy_hint_->setVisible(armed);
    if (!armed) {
        return;
    }
    if (run_mode(options_) == RunMode::FastCut) {
        lbl_copy_hint_->setText(
            tr("极速剪切已就绪：不重新编码、秒级完成；切点在关键帧，时间有误差。（分辨率 / 画质 / "
               "预设 已停用）"));
    } else if (options_.encode.format == u"webm") {
        lbl_copy_hint_->setText(
            tr("极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。"));
    } else {
        lbl_copy_hint_->setText(tr(
            "极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。"));
    }
}

void SettingsPanel::sync_start_button() {
    const bool busy = run_.running.load();
    const RunMode mode = run_mode(options_);
    const bool cut = mode == RunMode::FastCut;
    btn_stop_->setEnabled(busy);
    btn_pause_->setEnabled(busy);
    btn_pause_->setText(busy && run_.paused ? tr("▶ 继续") : tr("⏸ 暂停"));
    // Start needs both an idle batch and a mode that does something; pause and stop need only a
    // running batch.
    btn_start_->setEnabled(!busy && mode != RunMode::Nothing);
    btn_start_->setText(busy ? tr("▶  压缩中…") : cut ? tr("▶  极速剪切") : tr("▶  开始压缩"));
}

void SettingsPanel::sync_output_controls() {
    const bool source = chk_source_dir_->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(ed_out_), static_cast<QWidget*>(btn_out_),
          static_cast<QWidget*>(btn_default_out_), static_cast<QWidget*>(chk_keep_struct_)}) {
        w->setEnabled(!source);
    }
    // The style sheet picks its rule by object name, but Qt does not restyle a widget when that
    // name changes. Without the unpolish and polish the label would keep its old look.
    lbl_out_hint_->setObjectName(source ? QStringLiteral("hintmuted") : QStringLiteral("hint"));
    lbl_out_hint_->style()->unpolish(lbl_out_hint_);
    lbl_out_hint_->style()->polish(lbl_out_hint_);
    // The hint names the folder in use: the desktop only while no folder of the user's is set.
    QString hint = options_.output_dir && !options_.output_dir->isEmpty()
                       ? tr("自定义：输出到上面的文件夹（「默认」改回桌面）")
                       : tr("默认：桌面（自动识别本机路径）");
    if (source) {
        hint = tr("源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）");
    } else if (chk_keep_struct_->isChecked()) {
        hint += tr("· 保留原目录结构");
    }
    lbl_out_hint_->setText(hint);
}

void SettingsPanel::commit_trim_fields() {
    sp_head_->commit();
    sp_tail_->commit();
}

// Starting with F5 leaves the focus in a time field, so the fields are committed before their
// values are read. During a run options_ is left alone, but the signal is still emitted.
void SettingsPanel::request_start() {
    if (!run_.running.load()) {
        commit_trim_fields();
        sync_switch_states();
    }
    emit start_requested();
}

void SettingsPanel::sync_switch_states() {
    read_switches();
    BatchOptions& o = options_;
    o.encode.crf = crf_slider_->value();
    o.encode.resolution = resolution_choice(combo_key(cb_res_));
    o.encode.custom_px = sp_custom_->value();
    o.encode.trim_head = chk_head_->isChecked();
    o.encode.head_seconds = sp_head_->value();
    o.encode.trim_tail = chk_tail_->isChecked();
    o.encode.tail_seconds = sp_tail_->value();
    o.countdown_secs = sp_cd_->value();
    o.encode.format = combo_key(cb_format_);
    o.output_to_source = chk_source_dir_->isChecked();
    o.keep_source_if_larger = chk_keep_source_->isChecked();
    o.skip_compressed = chk_skip_outputs_->isChecked();
    commit();
}

// Unlocking enables every widget in the card, including those the fast cut had switched off, so
// refresh_copy_mode_ui has to run afterwards to disable them again.
void SettingsPanel::set_run_lock(bool locked) {
    set_params_enabled(!locked);
    if (!locked) {
        refresh_copy_mode_ui();
    }
}

// Locking goes widget by widget, because disabling param_panel_ itself would disable the shutdown
// row with it: in Qt a child cannot be enabled inside a disabled parent. The footer lies outside
// this panel and is not touched.
void SettingsPanel::set_params_enabled(bool enabled) {
    const QList<QWidget*> inside = param_panel_->findChildren<QWidget*>();
    if (enabled) {
        param_panel_->setEnabled(true);
        for (QWidget* w : inside) {
            w->setEnabled(true);
        }
        sync_output_controls();
        return;
    }
    // The shutdown row stays usable: it, everything in it and every container holding it.
    const auto kept = [this](const QWidget* w) {
        // Walking up from sp_cd_ reaches w_shutdown_, so it is kept; walking up from cb_format_
        // never does, so it is disabled.
        for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            if (p == w_shutdown_) {
                return true;
            }
        }
        return w->isAncestorOf(w_shutdown_);
    };
    for (QWidget* w : inside) {
        if (!kept(w)) {
            w->setEnabled(false);
        }
    }
    chk_shutdown_->setEnabled(true);
    sp_cd_->setEnabled(true);
}

}  // namespace torvix
