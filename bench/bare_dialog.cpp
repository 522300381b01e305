// The yardstick for the program's time to its login window: a bare Qt
// dialog of the same size, with a label and two buttons, that ends right
// after its first paint (as the program does under TIRVANTA_EXIT_AT_LOGIN_PAINT).
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class Dialog : public QDialog
{
protected:
    bool event(QEvent *e) override
    {
        const bool done = QDialog::event(e);
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
        return done;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialog dialog;
    dialog.resize(600, 450);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("ورود به سيستم")));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    return dialog.exec() == QDialog::Rejected ? 0 : 1;
}
