#pragma once
// The import of a sheet of contacts into the address book, as the import
// window's confirm runs it: every row becomes a new entry of one owner and
// kind, sent in batches (TAddressBookImport) with progress after each.
//
// A lost connection stops the import at once: nothing more is sent, and the
// importer waits a while for the server, polling it, to learn what became of
// the batch in flight and to log the import. A batch whose reply was lost is
// never sent again. When the server cannot tell in time, the batch is left
// "unknown": the importer keeps it, and the next run asks the server about it
// before it sends anything, counts its rows that went in as added, and sends
// only those that did not; while the server still cannot say, those rows are
// held back.
//
// Rows are known by ids the caller gives them (stable while the caller's rows
// are tidied between runs).

#include "UnitAddressBook.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <functional>

class TAddressBookImporter
{
public:
    // A new import, with a fresh key: nothing left unknown.
    TAddressBookImporter(int pid, int contactType);

    // Rows go to the server this many input rows at a time (less those that
    // cannot go).
    static constexpr int BatchSize = 250;
    // How long a run cut short waits for the server before it reports,
    // counted from when the batch in flight was sent: a reply lost on a
    // silent link, which takes a whole time-out to show, is not followed by
    // a second wait as long.
    int serverWaitMs = 20000;
    // After each full batch that went: rows passed so far, of `total`. Run()
    // blocks while it waits for the server and is meant for a worker thread;
    // these are called on that thread.
    std::function<void(int done, int total)> progress;
    // Once, when a run is cut short and starts waiting for the server.
    std::function<void()> waiting;

    struct Row
    {
        int id = 0;
        QStringList cells; // column i feeds import field i; the 19 first count
    };

    struct Report
    {
        QVector<int> added;   // ids that went in (in this run, or in a batch left unknown earlier)
        int failed = 0;       // rows refused: a text too long, or by the database
        QVector<int> unknown; // ids whose fate the server could not yet tell: not sent
        bool cut = false;     // the connection was lost: the rows after it were not sent
        bool logged = false;  // the import went into the activity log
    };

    // Sends every row except those that went in earlier or are still unknown.
    // The report names only ids among `rows`.
    Report Run(const QVector<Row> &rows);

    // Ids of the rows left unknown, held back until the server tells.
    QVector<int> unknownRows() const;

private:
    enum class Asked { Told, Unreached };
    // Asks the server about every batch left unknown; those it tells about
    // are settled into `report` (their refused rows counted when
    // `countRefused`). Unreached when any could not be asked.
    Asked askOpen(Report &report, bool countRefused);
    // Waits (polling) until the server answers and every batch is known, or
    // serverWaitMs have gone since the batch in flight was `sent`. True when
    // the server answered.
    bool waitForServer(Report &report, const QElapsedTimer &sent);

    TAddressBookImport m_import;
    int m_pid;
    QMap<int, QVector<int>> m_open; // batch number -> the ids it carried, in order
};
