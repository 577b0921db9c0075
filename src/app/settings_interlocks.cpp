// The rules that tie the settings controls together: filling them from the document, the fast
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

// A numeric entry as the control will show it: a number (or numeric text) limited to the
// control's range; missing, zero, null or unreadable gives the fallback.
int number_or(const Settings& s, std::string_view key, int fallback, int lo, int hi) {
    const Settings* v = settings_find(s, key);
    const std::optional<double> n = v != nullptr ? to_number(*v) : std::nullopt;
    if (!n || *n == 0) {
        return fallback;
    }
    return static_cast<int>(std::clamp(*n, static_cast<double>(lo), static_cast<double>(hi)));
}

void select_key(QComboBox* combo, const QString& key) {
    const int i = combo->findData(key);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

QString combo_key(const QComboBox* combo, const char* fallback) {
    const QString key = combo->currentData().toString();
    return key.isEmpty() ? QString::fromLatin1(fallback) : key;
}

}  // namespace

void SettingsPanel::apply_settings_to_controls() {
    _loading = true;
    _bind_switch_state();
    const Settings& s = settings_;

    chk_compress->setChecked(settings_bool(s, "compress_enabled", true));

    QString preset = settings_text(s, "preset", QString::fromLatin1(DEFAULT_PRESET_KEY));
    if (find_preset(preset) == nullptr) {
        preset = QString::fromLatin1(DEFAULT_PRESET_KEY);
    }
    select_key(cb_preset, preset);
    set_preset_texts(combo_key(cb_preset, DEFAULT_PRESET_KEY));

    chk_quality->setChecked(settings_bool(s, "quality.override_enabled", false));
    crf_slider->setValue(number_or(s, "quality.crf", 28, 18, 34));
    crf_val->setText(QString::number(crf_slider->value()));

    chk_res->setChecked(settings_bool(s, "resolution.enabled", false));
    select_key(cb_res,
               settings_text(s, "resolution.value", QString::fromLatin1(DEFAULT_RESOLUTION_KEY)));
    sp_custom->setValue(number_or(s, "resolution.custom", 1080, CUSTOM_MIN_PX, CUSTOM_MAX_PX));
    _sync_custom_res_ui(combo_key(cb_res, DEFAULT_RESOLUTION_KEY));

    select_key(cb_format, output_format(s));

    chk_trim->setChecked(settings_bool(s, "trim.enabled", false));
    chk_head->setChecked(settings_bool(s, "trim.head_enabled", true));
    chk_tail->setChecked(settings_bool(s, "trim.tail_enabled", true));
    sp_head->setValue(settings_number(s, "trim.head_seconds", 0.0));
    sp_tail->setValue(settings_number(s, "trim.tail_seconds", 0.0));

    chk_mute->setChecked(settings_bool(s, "mute", false));
    chk_gpu->setChecked(settings_bool(s, "gpu_enabled", false));
    chk_shutdown->setChecked(settings_bool(s, "shutdown.enabled", false));
    sp_cd->setValue(
        number_or(s, "shutdown.countdown_secs", COUNTDOWN_DEFAULT, COUNTDOWN_MIN, COUNTDOWN_MAX));

    ed_out->setText(QDir::toNativeSeparators(resolve_output_dir(s)));
    chk_source_dir->setChecked(settings_bool(s, "output_to_source", false));
    chk_keep_struct->setChecked(settings_bool(s, "keep_structure", true));

    // The document now holds what the controls show: limited, rounded and of the right type.
    // It is saved with the next change.
    _sync_switch_states();
    settings_set(settings_, "compress_enabled", chk_compress->isChecked());
    settings_set(settings_, "preset", u8(combo_key(cb_preset, DEFAULT_PRESET_KEY)));
    settings_set(settings_, "keep_structure", chk_keep_struct->isChecked());

    _sync_output_controls();
    _loading = false;
    reevaluate();
}

void SettingsPanel::reevaluate() {
    _refresh_copy_mode_ui();
    _sync_start_button();
}

void SettingsPanel::_refresh_copy_mode_ui() {
    const bool armed = !settings_bool(settings_, "compress_enabled", true) &&
                       settings_bool(settings_, "trim.enabled", false);
    if (armed) {
        // Their handlers write the switches into the document and save.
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
    if (is_copy_trim(settings_)) {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切已就绪：不重新编码、秒级完成；切点在关键帧，时间有误差。（分辨率 / 画质 / "
            "预设 已停用）"));
    } else if (output_format(settings_) == u"webm") {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。"));
    } else {
        lbl_copy_hint->setText(QStringLiteral(
            "极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。"));
    }
}

void SettingsPanel::_sync_start_button() {
    const bool busy = run_.running.load();
    const bool cut = is_copy_trim(settings_);
    btn_stop->setEnabled(busy);
    btn_start->setEnabled(!busy && (settings_bool(settings_, "compress_enabled", true) || cut));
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
    lbl_out_hint->setText(
        source ? QStringLiteral("源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）")
        : chk_keep_struct->isChecked()
            ? QStringLiteral("默认：桌面（自动识别本机路径）· 保留原目录结构")
            : QStringLiteral("默认：桌面（自动识别本机路径）"));
}

void SettingsPanel::commit_trim_fields() {
    sp_head->commit();
    sp_tail->commit();
}

void SettingsPanel::_sync_switch_states() {
    Settings& s = settings_;
    settings_set(s, "quality.override_enabled", chk_quality->isChecked());
    settings_set(s, "quality.crf", crf_slider->value());
    settings_set(s, "resolution.enabled", chk_res->isChecked());
    settings_set(s, "resolution.value", u8(combo_key(cb_res, DEFAULT_RESOLUTION_KEY)));
    settings_set(s, "resolution.custom", sp_custom->value());
    settings_set(s, "trim.enabled", chk_trim->isChecked());
    settings_set(s, "trim.head_enabled", chk_head->isChecked());
    settings_set(s, "trim.head_seconds", sp_head->value());
    settings_set(s, "trim.tail_enabled", chk_tail->isChecked());
    settings_set(s, "trim.tail_seconds", sp_tail->value());
    settings_set(s, "mute", chk_mute->isChecked());
    settings_set(s, "shutdown.enabled", chk_shutdown->isChecked());
    settings_set(s, "shutdown.countdown_secs", sp_cd->value());
    settings_set(s, "gpu_enabled", chk_gpu->isChecked());
    settings_set(s, "format", u8(combo_key(cb_format, DEFAULT_FORMAT)));
    settings_set(s, "output_to_source", chk_source_dir->isChecked());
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
