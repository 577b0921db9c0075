// Writes the queue through the real saver, change after change from journal_script.h, with a
// small journal so that fresh snapshots come often, and prints "synced N" once change N is on
// disk; it never stops by itself. test_queue_journal kills it at random points.
// Usage: queue_journal_writer <queue.json>
#include "journal_script.h"
#include "queue/queue_saver.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: queue_journal_writer <queue.json>\n");
        return 2;
    }
    torvix::TaskList list;
    torvix::QueueSaver saver(list, QString::fromLocal8Bit(argv[1]), nullptr, 4096);
    saver.flush();
    for (int k = 1;; ++k) {
        torvix::test::apply_change(list, k, &saver);
        saver.flush();
        std::printf("synced %d\n", k);
        std::fflush(stdout);
    }
}
