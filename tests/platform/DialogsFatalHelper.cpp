// Asks the scripted dialogs for an answer nobody queued; the dialogs must stop the program.
#include "Dialogs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ScriptedDialogs scripted;
    Dialogs& dialogs = scripted;
    const auto answer =
        dialogs.InputText(QStringLiteral("caption"), QStringLiteral("prompt"), QString());
    std::printf("returned %d\n", answer.has_value() ? 1 : 0);
    return 0;
}
