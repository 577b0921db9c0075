#pragma once

#include "core/batch_options.h"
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

    // What the panel asks of the rest of the window.
    struct Hooks {
        std::function<void()> refresh_estimates;  // the table's expected outputs
        std::function<void()> refresh_trim_badges;
        std::function<void()> assign_output_paths;  // re-plans queued outputs
        std::function<void()> start_queue;
        std::function<void()> stop_queue;
        std::function<void()> toggle_pause;
        std::function<void(const QString&)> toast;
    };

    SettingsPanel(const BatchOptions& options, const RunState& run, Hooks hooks,
                  QWidget* parent = nullptr);

    // The options as the controls show them.
    const BatchOptions& options() const { return options_; }

    // ---- the rules that tie the controls together ----
    // Shows the options; nothing is handed over while the controls are being filled.
    void apply_options_to_controls(const BatchOptions& options);
    void _refresh_copy_mode_ui();
    void _sync_start_button();
    void _sync_output_controls();
    // The pre-run commit: what the controls show becomes the options (typed trims included).
    void _sync_switch_states();
    void commit_trim_fields();
    void _set_params_enabled(bool enabled);
    // The fast-cut rule, then the start button.
    void reevaluate();

    // ---- handlers ----
    void on_compress_toggled(bool on);
    void on_preset_changed(int index);
    void on_crf_changed(int value);
    void on_res_changed(int index);
    void on_custom_res_changed(int value);
    void _sync_custom_res_ui(ResolutionChoice choice);
    void on_format_changed(int index);
    void on_trim_rule_changed();
    void _on_switch_toggled();
    void _on_trim_toggled(bool on);
    void on_shutdown_changed(int value);
    void on_outdir_edited();
    void on_browse_out();
    void on_reset_out();
    void on_source_dir_toggled(bool on);
    void on_keep_struct_toggled(bool on);
    void on_keep_source_toggled(bool on);
    void on_skip_outputs_toggled(bool on);
    void _bind_switch_state();
    // "✨ AI 智能压缩": the dialog that sets the target-size mode; its line on the card.
    void show_ai_dialog();
    void on_smart_off();
    void _sync_smart_line();

    // Picks an output folder; tests replace the dialog. Empty: cancelled.
    std::function<QString(const QString& start)> choose_folder;

    // The card and its controls.
    QFrame* _param_panel = nullptr;
    QPushButton* btn_ai = nullptr;
    QLabel* lbl_header = nullptr;
    QWidget* w_smart = nullptr;
    QLabel* lbl_smart = nullptr;
    QPushButton* btn_smart_off = nullptr;
    QCheckBox* chk_compress = nullptr;
    QComboBox* cb_preset = nullptr;
    QLabel* lbl_preset_hint = nullptr;
    QLabel* lbl_hevc_warn = nullptr;
    QCheckBox* chk_quality = nullptr;
    QWidget* w_quality = nullptr;
    QWidget* detail_quality = nullptr;
    QLabel* crf_val = nullptr;
    QSlider* crf_slider = nullptr;
    QCheckBox* chk_res = nullptr;
    QWidget* w_res = nullptr;
    QWidget* detail_res = nullptr;
    QComboBox* cb_res = nullptr;
    QWidget* custom_row = nullptr;
    QLabel* lbl_custom = nullptr;
    QSpinBox* sp_custom = nullptr;
    QLabel* lbl_custom_hint = nullptr;
    QCheckBox* chk_trim = nullptr;
    QWidget* w_trim = nullptr;
    QWidget* detail_trim = nullptr;
    QCheckBox* chk_head = nullptr;
    TimeCodeSpin* sp_head = nullptr;
    QCheckBox* chk_tail = nullptr;
    TimeCodeSpin* sp_tail = nullptr;
    QLabel* lbl_copy_hint = nullptr;
    QCheckBox* chk_mute = nullptr;
    QCheckBox* chk_keep_sound = nullptr;
    QCheckBox* chk_shutdown = nullptr;
    QWidget* w_shutdown = nullptr;
    QWidget* detail_shutdown = nullptr;
    QSpinBox* sp_cd = nullptr;
    QCheckBox* chk_gpu = nullptr;
    QCheckBox* chk_source_dir = nullptr;
    QLineEdit* ed_out = nullptr;
    QPushButton* btn_out = nullptr;
    QPushButton* btn_default_out = nullptr;
    QCheckBox* chk_keep_struct = nullptr;
    QCheckBox* chk_keep_source = nullptr;
    QCheckBox* chk_skip_outputs = nullptr;
    QLabel* lbl_out_hint = nullptr;
    QComboBox* cb_format = nullptr;
    // The footer.
    QPushButton* btn_start = nullptr;
    QPushButton* btn_pause = nullptr;
    QPushButton* btn_stop = nullptr;
    QLabel* footer_hint = nullptr;

    bool _bound = false;

signals:
    // The options changed through a control (never while the controls are being filled).
    void options_changed(const torvix::BatchOptions& options);
    // "自动检测片头片尾" was asked for in the AI dialog.
    void detect_requested();

private:
    QWidget* build_card();
    QWidget* build_footer();
    std::pair<QCheckBox*, QWidget*> _make_switch_row(const QString& title, QWidget* detail);
    QWidget* _build_quality_detail();
    QWidget* _build_res_detail();
    QWidget* _build_trim_detail();
    QWidget* _build_shutdown_detail();
    QFrame* _divider();
    QComboBox* _polish_combo(QComboBox* combo);
    void set_preset_texts(const QString& key);
    void show_output_dir();
    void set_output_dir(const QString& chosen);
    // The six switches of the card into the options.
    void read_switches();
    // Hands the options over, unless the controls are being filled.
    void commit();
    // The footer's line: where the outputs go and in what format.
    void show_footer_hint();
    void refresh();

    BatchOptions options_;
    const RunState& run_;
    bool _loading = false;
    Hooks hooks_;
};

}  // namespace torvix
