/*
 * Builds a working table, an empty-list label and a controller inside one window, and gives tests
 * short helpers to fill, select and read them. Tests change the tasks, settings and run state
 * directly and then call the controller to bring the view up to date; the helper that appends
 * tasks does both steps. Signals from the controller land in plain lists that a test can compare.
 * Lookups by name use the file name without its last suffix, while row helpers use positions in
 * the list.
 */
#pragma once

#include "core/settings_store.h"
#include "queue/run_state.h"
#include "queue/task_list.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace torvix::test {

// A task table with its controller over a real task list, shown on the offscreen platform;
// the hooks record what the window would have been asked to do.
struct TableFixture : ::testing::Test {
    // Declared before window, so these three are destroyed after it and after the table and label
    // it owns.
    TaskList tasks;
    BatchOptions settings;
    RunState run;
    QWidget window;
    TaskTable* table = nullptr;
    QLabel* empty = nullptr;
    TableController* ctl = nullptr;
    QStringList toasts;
    QStringList opened;     // info dialog requests
    QStringList cancelled;  // cancel requests
    QStringList jumped;     // queue jump requests
    QList<bool> list_buttons;
    bool workers_alive = false;

    TableFixture() {
        window.resize(1000, 640);
        auto* layout = new QVBoxLayout(&window);
        table = new TaskTable(&window, &window);
        empty = make_empty_label(&window);
        layout->addWidget(table);
        layout->addWidget(empty);
        ctl = new TableController(tasks, settings, run, table, empty, &window);
        // The lambda reads the flag at each call, so a test can flip workers_alive after
        // construction.
        ctl->set_encodes_alive_probe([this] { return workers_alive; });
        QObject::connect(ctl, &TableController::message, &window,
                         [this](const QString& m) { toasts << m; });
        QObject::connect(ctl, &TableController::list_shown, &window,
                         [this](bool has) { list_buttons << has; });
        QObject::connect(ctl, &TableController::info_requested, &window,
                         [this](const QString& id) { opened << id; });
        QObject::connect(ctl, &TableController::cancel_requested, &window,
                         [this](const QString& id) { cancelled << id; });
        QObject::connect(ctl, &TableController::jump_requested, &window,
                         [this](const QString& id) { jumped << id; });
        window.setStyleSheet(QStringLiteral("QTableView{font-size:13px;}"));
    }

    // Appends tasks named as given (sizes in MB: 1, 2, 3, ... unless set later) and rebuilds.
    QStringList add(const QStringList& names) {
        QStringList ids;
        for (const QString& name : names) {
            // The size is computed before the append: the first task of an empty list gets 1 ×
            // 1048576 bytes, and a second call after three tasks starts at 4 MB.
            Task t = tasks.make_task(QStringLiteral("/videos/") + name, {},
                                     (tasks.size() + 1) * 1048576LL);
            // The id has to be copied here, because t is moved from on the next line.
            ids << t.id;
            tasks.append(std::move(t));
        }
        ctl->refresh_table();
        return ids;
    }
    QStringList names() const {
        QStringList out;
        for (const Task& t : tasks) {
            out << QFileInfo(t.input_name).completeBaseName();
        }
        return out;
    }
    Task& task(const QString& name) {
        for (Task& t : tasks) {
            if (QFileInfo(t.input_name).completeBaseName() == name) {
                return t;
            }
        }
        // An unknown name throws, so a misspelt one ends the test; with duplicate names the first
        // task in the list has already been returned.
        throw std::runtime_error("no such task");
    }
    void select(const QList<int>& rows) {
        table->clearSelection();
        for (int r : rows) {
            // Ctrl adds each row to those already selected instead of replacing them.
            ctl->select_row(r, Qt::ControlModifier);
        }
    }
    QStringList selected_names() const {
        QStringList out;
        for (int r : ctl->selected_rows()) {
            out << QFileInfo(tasks.at(r).input_name).completeBaseName();
        }
        return out;
    }
    QString cell(int row, int col) const {
        return table->model()->index(row, col).data().toString();
    }
    // The centre of a cell, in viewport coordinates.
    QPoint centre(int row, int col) const {
        return table->visualRect(table->model()->index(row, col)).center();
    }
    QStringList glyphs() const {
        QStringList out;
        for (int c = 0; c < 7; ++c) {
            out << ctl->header()->glyph_for(c);
        }
        return out;
    }
};

}  // namespace torvix::test
