#pragma once

// How the window tests reach the window's parts: the QObject parts through the object tree, by
// type (each is the window's only one); the buttons and labels by object name; what the parts
// share (not QObjects) through the window's test seam.
#include "app/boot_sequence.h"
#include "app/float_toast.h"
#include "app/main_window.h"
#include "app/settings_panel.h"
#include "app/status_bar.h"
#include "detect/segment_detector.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "queue/scheduler.h"
#include "queue/size_measurer.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_table.h"
#include "update_ui/update_flow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace torvix::test {

// The window's part of type T; none while it does not exist (a detector before the first
// detection).
template <typename T>
T* part(const QObject& window) {
    return window.findChild<T*>();
}

// A widget of the window by its object name.
template <typename T = QPushButton>
T* named(const QObject& window, const char* object_name) {
    return window.findChild<T*>(QString::fromLatin1(object_name));
}

}  // namespace torvix::test
