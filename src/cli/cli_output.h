#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace torvix {

// The text with every control character a terminal would act on (ESC, CSI, BEL, CR, …) shown
// as \xNN instead; tabs stay, and line breaks with `keep_breaks`. File names come from folders
// and lists the user does not control.
QString terminal_safe(const QString& text, bool keep_breaks = true);

// Where the command line's events go. JSON: one object a line on the standard output, flushed
// at once, for scripts and other programs. Terminal: lines a person reads, with a block of live
// lines (one per running file and the total) redrawn in place under them.
class CliOutput {
public:
    enum class Mode { Json, Terminal };
    explicit CliOutput(Mode mode, std::FILE* out = stdout);

    Mode mode() const { return mode_; }
    // One event. In JSON mode written as it is; on a terminal only `text` is shown, when given.
    void event(const Json& e, const QString& text = {});
    // A line for the terminal only (JSON mode: nothing).
    void say(const QString& text);
    // The live block (terminal only): replaces what it showed, redrawn at once.
    void set_live(const QStringList& lines);
    // The live block goes; what was said stays.
    void clear_live();
    // Called once when the output can no longer be written (the reader of a pipe went away,
    // `torvix-cli … | head`): the run should stop as if interrupted.
    void on_broken(std::function<void()> f) { on_broken_ = std::move(f); }

private:
    void erase_live();
    void draw_live();
    void write(const QString& text);

    Mode mode_;
    std::FILE* out_;
    QStringList live_;
    int drawn_ = 0;  // live lines now on the screen
    std::function<void()> on_broken_;
    bool broken_ = false;
    void check_written(bool ok);
};

}  // namespace torvix
