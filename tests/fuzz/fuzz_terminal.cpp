// The monitor's terminal pane under whatever bytes a far end sends: every
// input, fed in two blocks, must leave the cursor and every row inside the
// screen. A failed check aborts, so libFuzzer keeps the input.
#include "exchange/TerminalView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

TerminalView *terminal = nullptr;

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "terminal: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of its own, not one that Qt would make in the shared /tmp.
    static QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    static QApplication app(*argc, *argv);
    terminal = new TerminalView;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte says where the input is cut: a sequence may straddle two blocks.
    const qsizetype cut = size ? qsizetype(data[0]) % qsizetype(size) : 0;
    terminal->clear();
    terminal->write(input.left(cut));
    terminal->write(input.mid(cut));
    require(terminal->cursorRow() >= 0 && terminal->cursorRow() < TerminalView::Rows, "cursor row off the screen");
    require(terminal->cursorCol() >= 0 && terminal->cursorCol() < TerminalView::Cols, "cursor column off the screen");
    const QStringList lines = terminal->lines();
    require(lines.size() >= TerminalView::Rows && lines.size() <= TerminalView::Rows + TerminalView::BackRows,
            "rows lost or kept past the limit");
    for (const QString &line : lines)
        require(line.size() <= TerminalView::Cols, "a row wider than the screen");
    return 0;
}
