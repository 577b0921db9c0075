#pragma once

#include <QString>
#include <functional>

namespace torvix::platform {

// Shows the file in the file manager, selected where the file manager offers that, and never
// waits for it. Windows: explorer /select,"path". Elsewhere: the desktop's file manager through
// its ShowItems call on the session bus, else the file's folder with xdg-open.
// Returns an error text; empty on success.
QString reveal_file(const QString& path);

// Replaces what reveal_file does (tests, which must never open a window of the desktop);
// an empty handler restores the real one.
using RevealHandler = std::function<QString(const QString& path)>;
void set_reveal_handler(RevealHandler handler);

// Opens a folder in the system's file manager (Explorer on Windows, xdg-open elsewhere) and
// never waits for it. Returns an error text; empty on success.
QString open_folder(const QString& dir);
// Replaces what open_folder does (tests); an empty handler restores the real one.
using OpenFolderHandler = std::function<QString(const QString& dir)>;
void set_open_folder_handler(OpenFolderHandler handler);

// The Windows command line's argument text for a path: /select,"C:\dir\file".
QString explorer_select_arguments(const QString& path);

}  // namespace torvix::platform
