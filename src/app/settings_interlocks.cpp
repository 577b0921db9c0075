// The rules that tie the settings controls together: filling them from the options, the fast
// cut, the start and stop buttons, the output folder, the pre-run commit and the run lock.
#include "app/settings_panel.h"

#include "app/timecode_spin.h"
#include "core/app_paths.h"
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
#include <QStyle>
#include <algorithm>

namespace torvix {

namespace {

void select_key(QComboBox* combo, const QString& key) {
    const int i = combo->findData(key);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

QString combo_key(const QComboBox* combo) {
    return combo->currentData().toString();
}

}  // namespace

void SettingsPanel::apply_options_to_controls(const BatchOptions& options) {
    _loading = true;
    options_ = options;
    _bind_switch_state();
    const BatchOptions o = options;

    chk_compress->setChecked(o.compress);

    select_key(cb_preset, o.preset);
    set_preset_texts(combo_key(cb_preset));

    chk_quality->setChecked(o.crf_override);
    crf_slider->setValue(o.crf);
    crf_val->setText(QString::number(crf_slider->value()));

    chk_res->setChecked(o.resize);
    select_key(cb_res, QString::fromLatin1(resolution_entry(o.resolution).key));
    sp_custom->setValue(o.custom_px);
    _sync_custom_res_ui(o.resolution);

    select_key(cb_format, o.format);

    chk_trim->setChecked(o.trim);
    chk_head->setChecked(o.trim_head);
    chk_tail->setChecked(o.trim_tail);
    sp_head->setValue(o.head_seconds);
    sp_tail->setValue(o.tail_seconds);

    chk_mute->setChecked(o.mute);
    chk_keep_sound->setChecked(o.keep_sound);
    chk_gpu->setChecked(o.gpu);
    chk_shutdown->setChecked(o.shutdown);
    sp_cd->setValue(o.countdown_secs);

    ed_out->setText(QDir::toNativeSeparators(resolve_output_dir(o)));
    chk_source_dir->setChecked(o.output_to_source);
    chk_keep_struct->setChecked(o.keep_structure);
    chk_keep_source->setChecked(o.keep_source_if_larger);
    chk_skip_outputs->setChecked(o.skip_compressed);

    // The options now hold exactly what the controls show.
    _sync_switch_states();
    options_.compress = chk_compress->isChecked();
    options_.preset = combo_key(cb_preset);
    options_.keep_structure = chk_keep_struct->isChecked();

    _sync_output_controls();
    show_footer_hint();
    _loading = false;
    reevaluate();
}

void SettingsPanel::reevaluate() {
    _refresh_copy_mode_ui();
    _sync_smart_line();
    _sync_start_button();
}

void SettingsPanel::_refresh_copy_mode_ui() {
    const bool armed = !options_.compress && options_.trim;
    if (armed) {
        // Their handlers hand the switches over.
        for (QCheckBox* sw : {chk_res, chk_quality}) {
            if (sw->isChecked()) {
                sw->setChecked(false);
            }
        }
    }
    for (QWidget* w :
         {static_cast<QWidget*>(chk_res), detail_res, static_cast<QWidget*>(chk_quality),
          detail_quality, static_cast<QWidget*>(cb_preset)}) {
        w->setEnabled(!armed);
    }
    lbl_copy_hint->setVisible(armed);
    if (!armed) {
        return;
    }
    if (run_mode(options_) == RunMode::FastCut) {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切已就绪：不重新编码、秒级完成；切点在关键帧，时间有误差。（分辨率 / 画质 / "
            "预设 已停用）"));
    } else if (options_.format == u"webm") {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。"));
    } else {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。"));
    }
}

void SettingsPanel::_sync_start_button() {
    const bool busy = run_.running.load();
    const RunMode mode = run_mode(options_);
    const bool cut = mode == RunMode::FastCut;
    btn_stop->setEnabled(busy);
    btn_pause->setEnabled(busy);
    btn_pause->setText(busy && run_.paused ? QStringLiteral("▶ 继续")
                                           : QStringLiteral("⏸ 暂停"));
    btn_start->setEnabled(!busy && mode != RunMode::Nothing);
    btn_start->setText(busy  ? QStringLiteral("▶  压缩中…")
                       : cut ? QStringLiteral("▶  极速剪切")
                             : QStringLiteral("▶  开始压缩"));
}

void SettingsPanel::_sync_output_controls() {
    const bool source = chk_source_dir->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(ed_out), static_cast<QWidget*>(btn_out),
          static_cast<QWidget*>(btn_default_out), static_cast<QWidget*>(chk_keep_struct)}) {
        w->setEnabled(!source);
    }
    lbl_out_hint->setObjectName(source ? QStringLiteral("hintmuted") : QStringLiteral("hint"));
    lbl_out_hint->style()->unpolish(lbl_out_hint);
    lbl_out_hint->style()->polish(lbl_out_hint);
    // The hint names the folder in use: the desktop only while no folder of the user's is set.
    QString hint = options_.output_dir && !options_.output_dir->isEmpty()
                       ? QStringLiteral("自定义：输出到上面的文件夹（「默认」改回桌面）")
                       : QStringLiteral("默认：桌面（自动识别本机路径）");
    if (source) {
        hint = QStringLiteral("源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）");
    } else if (chk_keep_struct->isChecked()) {
        hint += QStringLiteral("· 保留原目录结构");
    }
    lbl_out_hint->setText(hint);
}

void SettingsPanel::commit_trim_fields() {
    sp_head->commit();
    sp_tail->commit();
}

void SettingsPanel::_sync_switch_states() {
    read_switches();
    BatchOptions& o = options_;
    o.crf = crf_slider->value();
    o.resolution = resolution_choice(combo_key(cb_res));
    o.custom_px = sp_custom->value();
    o.trim_head = chk_head->isChecked();
    o.head_seconds = sp_head->value();
    o.trim_tail = chk_tail->isChecked();
    o.tail_seconds = sp_tail->value();
    o.countdown_secs = sp_cd->value();
    o.format = combo_key(cb_format);
    o.output_to_source = chk_source_dir->isChecked();
    o.keep_source_if_larger = chk_keep_source->isChecked();
    o.skip_compressed = chk_skip_outputs->isChecked();
    commit();
}

void SettingsPanel::_set_params_enabled(bool enabled) {
    const QList<QWidget*> inside = _param_panel->findChildren<QWidget*>();
    if (enabled) {
        _param_panel->setEnabled(true);
        for (QWidget* w : inside) {
            w->setEnabled(true);
        }
        _sync_output_controls();
        return;
    }
    // The shutdown row stays usable: it, everything in it and every container holding it.
    const auto kept = [this](const QWidget* w) {
        for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            if (p == w_shutdown) {
                return true;
            }
        }
        return w->isAncestorOf(w_shutdown);
    };
    for (QWidget* w : inside) {
        if (!kept(w)) {
            w->setEnabled(false);
        }
    }
    chk_shutdown->setEnabled(true);
    sp_cd->setEnabled(true);
}

}  // namespace torvix
