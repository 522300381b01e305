// Prints the protected text form of its argument. The database set-up uses it
// to store the related-database row the way the program reads it.
#include "UnitSecurity.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: tirvanta-protect TEXT\n";
        return 2;
    }
    QTextStream(stdout) << EncryptText(args[1]) << '\n';
    return 0;
}
