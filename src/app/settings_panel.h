#pragma once

#include "core/batch_options.h"
#include "core/settings_store.h"
#include "queue/run_state.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace torvix {

class TimeCodeSpin;

// The settings column at the right of the window: every option of a batch on a scrolling card,
// and below it the footer with the start, pause and stop buttons. The panel edits its own copy of
// the batch options and hands every change over at once through options_changed (the window stores
// and saves it); the rules that tie the controls together (the fast cut, the output folder, the
// start button, the run lock) live here too.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 344;

    SettingsPanel(const BatchOptions& options, const RunState& run, QWidget* parent = nullptr);

    // The options as the controls show them.
    const BatchOptions& options() const { return options_; }

    // ---- the rules that tie the controls together ----
    // Shows the options; nothing is handed over while the controls are being filled.
    void apply_options_to_controls(const BatchOptions& options);
    void refresh_copy_mode_ui();
    void sync_start_button();
    void sync_output_controls();
    // The pre-run commit: what the controls show becomes the options (typed trims included).
    void sync_switch_states();
    void commit_trim_fields();
    // The start button: outside a run a trim still being typed counts and every control goes
    // into the options, which the start is then asked for with.
    void request_start();
    void set_params_enabled(bool enabled);
    // A run locks the card (the shutdown row aside); its end frees it with the fast-cut rule.
    void set_run_lock(bool locked);
    // The fast-cut rule, then the start button.
    void reevaluate();

    // ---- handlers ----
    void on_compress_toggled(bool on);
    void on_preset_changed(int index);
    void on_crf_changed(int value);
    void on_res_changed(int index);
    void on_custom_res_changed(int value);
    void sync_custom_res_ui(ResolutionChoice choice);
    void on_format_changed(int index);
    void on_trim_rule_changed();
    void on_switch_toggled();
    void on_trim_toggled(bool on);
    void on_shutdown_changed(int value);
    void on_outdir_edited();
    void on_browse_out();
    void on_reset_out();
    void on_source_dir_toggled(bool on);
    void on_keep_struct_toggled(bool on);
    void on_keep_source_toggled(bool on);
    void on_skip_outputs_toggled(bool on);
    void bind_switch_state();
    // "✨ AI 智能压缩": the dialog that sets the target-size mode; its line on the card.
    void show_ai_dialog();
    void on_smart_off();
    void sync_smart_line();

    // "界面语言 / Language": shows the stored choice (nothing is handed over); a change by the user
    // arrives as ui_language_chosen and takes effect at the next start.
    void set_ui_language(UiLanguage language);

    // Picks an output folder; tests replace the dialog. Empty: cancelled.
    std::function<QString(const QString& start)> choose_folder;

    // Test seam: the card and the labels whose object names belong to the style sheet (so a
    // test cannot find them by name), for tests that read what they say. Every other control
    // carries its member's name as its object name.
    struct TestSeam {
        QFrame* card;
        QLabel* scope_note;
        QLabel* smart_line;
        QLabel* preset_hint;
        QLabel* copy_hint;
        QLabel* custom_label;
        QLabel* custom_hint;
        QLabel* output_hint;
        QLabel* footer_hint;
    };
    TestSeam test_seam() const;

signals:
    // The options changed through a control (never while the controls are being filled).
    void options_changed(const torvix::BatchOptions& options);
    // The user chose another interface language.
    void ui_language_chosen(torvix::UiLanguage language);
    // "自动检测片头片尾" was asked for in the AI dialog.
    void detect_requested();
    // The footer's buttons: a start (every control committed), the pause and the stop.
    void start_requested();
    void pause_toggle_requested();
    void stop_requested();
    // The output format changed (also while the controls are filled): queued files may take
    // the new extension.
    void output_format_changed();
    // Short feedback for the user.
    void message(const QString& text);

private:
    QWidget* build_card();
    QWidget* build_footer();
    std::pair<QCheckBox*, QWidget*> make_switch_row(const QString& title, QWidget* detail);
    QWidget* build_quality_detail();
    QWidget* build_res_detail();
    QWidget* build_trim_detail();
    QWidget* build_shutdown_detail();
    QFrame* divider();
    QComboBox* polish_combo(QComboBox* combo);
    void set_preset_texts(const QString& key);
    void show_output_dir();
    void set_output_dir(const QString& chosen);
    // The six switches of the card into the options.
    void read_switches();
    // Hands the options over, unless the controls are being filled.
    void commit();
    // The footer's line: where the outputs go and in what format.
    void show_footer_hint();
    // The containers the preset's codec fits are the only ones offered (AV1: mp4, mkv, webm);
    // a container it does not fit gives way to the recommended one.
    void sync_format_choices();

    BatchOptions options_;
    // The card and its controls.
    QFrame* param_panel_ = nullptr;
    QPushButton* btn_ai_ = nullptr;
    QLabel* lbl_header_ = nullptr;
    QWidget* w_smart_ = nullptr;
    QLabel* lbl_smart_ = nullptr;
    QPushButton* btn_smart_off_ = nullptr;
    QCheckBox* chk_compress_ = nullptr;
    QComboBox* cb_preset_ = nullptr;
    QLabel* lbl_preset_hint_ = nullptr;
    QLabel* lbl_hevc_warn_ = nullptr;
    QCheckBox* chk_quality_ = nullptr;
    QWidget* w_quality_ = nullptr;
    QWidget* detail_quality_ = nullptr;
    QLabel* crf_val_ = nullptr;
    QSlider* crf_slider_ = nullptr;
    QCheckBox* chk_res_ = nullptr;
    QWidget* w_res_ = nullptr;
    QWidget* detail_res_ = nullptr;
    QComboBox* cb_res_ = nullptr;
    QWidget* custom_row_ = nullptr;
    QLabel* lbl_custom_ = nullptr;
    QSpinBox* sp_custom_ = nullptr;
    QLabel* lbl_custom_hint_ = nullptr;
    QCheckBox* chk_trim_ = nullptr;
    QWidget* w_trim_ = nullptr;
    QWidget* detail_trim_ = nullptr;
    QCheckBox* chk_head_ = nullptr;
    TimeCodeSpin* sp_head_ = nullptr;
    QCheckBox* chk_tail_ = nullptr;
    TimeCodeSpin* sp_tail_ = nullptr;
    QLabel* lbl_copy_hint_ = nullptr;
    QCheckBox* chk_mute_ = nullptr;
    QCheckBox* chk_keep_sound_ = nullptr;
    QCheckBox* chk_shutdown_ = nullptr;
    QWidget* w_shutdown_ = nullptr;
    QWidget* detail_shutdown_ = nullptr;
    QSpinBox* sp_cd_ = nullptr;
    QCheckBox* chk_gpu_ = nullptr;
    QCheckBox* chk_source_dir_ = nullptr;
    QLineEdit* ed_out_ = nullptr;
    QPushButton* btn_out_ = nullptr;
    QPushButton* btn_default_out_ = nullptr;
    QCheckBox* chk_keep_struct_ = nullptr;
    QCheckBox* chk_keep_source_ = nullptr;
    QCheckBox* chk_skip_outputs_ = nullptr;
    QLabel* lbl_out_hint_ = nullptr;
    QComboBox* cb_format_ = nullptr;
    QComboBox* cb_language_ = nullptr;
    // The footer.
    QPushButton* btn_start_ = nullptr;
    QPushButton* btn_pause_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QLabel* footer_hint_ = nullptr;

    bool bound_ = false;
    const RunState& run_;
    bool loading_ = false;
};

}  // namespace torvix
