#include "cli/cli_output.h"

namespace torvix {

QString terminal_safe(const QString& text, bool keep_breaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 (but the line breaks and tabs of the program's own lines), DEL and C1: a name with
        // ESC or CSI in it would otherwise move the cursor, recolour or retitle the terminal.
        const bool kept = u == u'\t' || (keep_breaks && u == u'\n');
        const bool control = (u < 0x20 && !kept) || (u >= 0x7f && u <= 0x9f);
        if (control) {
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

CliOutput::CliOutput(Mode mode, std::FILE* out) : mode_(mode), out_(out) {}

void CliOutput::write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const size_t n = static_cast<size_t>(bytes.size());
    check_written(std::fwrite(bytes.constData(), 1, n, out_) == n);
}

void CliOutput::check_written(bool ok) {
    if (ok || broken_) {
        return;
    }
    broken_ = true;
    if (on_broken_) {
        on_broken_();
    }
}

void CliOutput::event(const Json& e, const QString& text) {
    if (mode_ == Mode::Json) {
        // Invalid UTF-8 in a name cannot stop the stream: it is replaced.
        const std::string line = e.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
        const bool written = std::fwrite(line.data(), 1, line.size(), out_) == line.size();
        check_written(written && std::fflush(out_) == 0);
        return;
    }
    if (!text.isEmpty()) {
        say(text);
    }
}

void CliOutput::say(const QString& text) {
    if (mode_ != Mode::Terminal) {
        return;
    }
    erase_live();
    write(terminal_safe(text) + u'\n');
    draw_live();
}

void CliOutput::set_live(const QStringList& lines) {
    if (mode_ != Mode::Terminal) {
        return;
    }
    // One screen line each: a break in a name would throw the redraw off as well.
    QStringList safe;
    for (const QString& line : lines) {
        safe << terminal_safe(line, false);
    }
    if (safe == live_) {
        return;
    }
    erase_live();
    live_ = std::move(safe);
    draw_live();
}

void CliOutput::clear_live() {
    if (mode_ != Mode::Terminal) {
        return;
    }
    erase_live();
    live_.clear();
    std::fflush(out_);
}

void CliOutput::erase_live() {
    if (drawn_ > 0) {
        // Up to the block's first line, then everything below the cursor goes.
        write(QStringLiteral("\x1b[%1A\r\x1b[J").arg(drawn_));
        drawn_ = 0;
    }
}

void CliOutput::draw_live() {
    for (const QString& line : live_) {
        // Cleared to the end first: a shorter line leaves nothing of the longer one before it.
        write(QStringLiteral("\x1b[2K") + line + u'\n');
    }
    drawn_ = static_cast<int>(live_.size());
    std::fflush(out_);
}

}  // namespace torvix
